#pragma once
// Divad E's measuring screen, the same on both devices of a pair: the camera picture with the
// watched band (green, red while armed, lit at each trigger), the value in large figures with its
// unit, on the finish device the time with how far it may be off, the status line, START / STOP, the trigger's sensitivity, Reconnect, and the way to the
// settings. It shows the state of a timing session (meters/speed_r_session.h), which does the
// triggering, the timing and the link, and forwards the user's input to it.
#include <QPointer>
#include <functional>
#include <memory>
#include <string>

#include "kit/camera_access_kit.h"
#include "kit/widgets/preview_feed.h"
#include "meters/screens/setup_speed_r.h"
#include "meters/screens/speed_r_delegate.h"
#include "meters/speed_r_session.h"
#include "platform/dispatch/cancel.h"
#include "platform/ui/screen.h"

class QLabel;
class QPushButton;
class QSlider;

namespace kit {
class PreviewView;
}
namespace ui {
class SceneRegistry;
}

namespace meters {


class speedR final : public ui::Screen, public speedRDelegate, private SpeedRObserver {
    Q_OBJECT
public:
    struct Services {
        SpeedRSession::Services session;
        capture::CameraAccess* cameraAccess = nullptr;  // none: the camera is opened without asking
    };
    speedR();  // programServices()
    explicit speedR(Services services);
    // The program's cameras, records, album, network and snapshot stamp, and the trigger state it
    // keeps from one visit to the next (one Divad E screen at a time).
    static Services programServices();
    ~speedR() override;

    // Actions.
    void startTracking() { session_.startTracking(); }  // START / STOP
    void changeSens();                                  // the sensitivity slider moved
    void reConnect() { session_.reConnect(); }          // Reconnect
    void showSetup();                                   // "showRemoteSetup"
    void goBack();                                      // leaves the screen
    void backAction() override { goBack(); }

    // speedRDelegate: the settings screen's link actions.
    void setUpPP() override { session_.setUpPP(); }
    void tearDownMultipeer() override { session_.tearDownMultipeer(); }
    void startSync() override { session_.startSync(); }

    // Outlets.
    kit::PreviewView* cameraView() const { return cameraView_; }
    QLabel* speedText() const { return speedText_; }
    QLabel* unitText() const { return unitText_; }
    QLabel* timeText() const { return timeText_; }  // the time with its uncertainty
    QLabel* infoLabel() const { return infoLabel_; }
    QPushButton* startBtn() const { return startBtn_; }
    QPushButton* reconnectBtn() const { return reconnectBtn_; }
    QSlider* sensSlider() const { return sensSlider_; }
    QLabel* sensLabel() const { return sensLabel_; }
    setupSpeedR* setRemote() const { return setRemote_; }

    SpeedRSession& session() { return session_; }
    // Hears each result the screen shows (the guide's picture maker).
    void setResultObserver(std::function<void(const TimingResult&)> observer) { resultObserver_ = std::move(observer); }

    // Ends the session; the screen shows nothing new afterwards. Runs when the screen is left, at
    // the latest when it is destroyed.
    void tearDown();

protected:
    void viewDidLoad() override;
    void viewWillAppear() override;
    void viewDidDisappear() override;

private:
    // SpeedRObserver
    void viewChanged(const SpeedRView& view) override;
    void speedShown(const std::string& text, int decimals) override;
    void syncChanged(const SyncDisplay& display) override;
    void alertRaised(const std::string& title, const std::string& message) override;
    void cameraProblem(const std::string& message) override;
    void resultMeasured(const TimingResult& result) override;
    void frameArrived(const image::FramePtr& frame) override;

    void buildView();
    bool setupAVsession();
    void showSync(const SyncDisplay& display);

    Services services_;
    std::function<void(const TimingResult&)> resultObserver_;
    QPointer<setupSpeedR> setRemote_;  // the newest settings screen, while it is there

    kit::PreviewView* cameraView_ = nullptr;
    QLabel* speedText_ = nullptr;
    QLabel* unitText_ = nullptr;
    QLabel* timeText_ = nullptr;
    QLabel* infoLabel_ = nullptr;
    QPushButton* startBtn_ = nullptr;
    QPushButton* reconnectBtn_ = nullptr;
    QSlider* sensSlider_ = nullptr;
    QLabel* sensLabel_ = nullptr;

    std::unique_ptr<kit::cameraAccessKit> gate_;
    kit::PreviewFeed preview_;
    dispatch::Lifetime lifetime_;
    SpeedRSession session_;
};

// Adds Divad E's two screens to the registry: "speedR" and "setupSpeedR".
void registerSpeedRScenes(ui::SceneRegistry& registry);

}  // namespace meters
