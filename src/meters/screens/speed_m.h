#pragma once
// The Duroz I screen: the camera picture with the two entry zones, the speed in large figures,
// START / STOP, the tracked position, the camera zoom, the last snapshot, the remote camera's icon
// and label, and the ways to the settings and the results. It shows the state of a Duroz I
// session (meters/speed_m_session.h), which measures, and forwards the user's input to it; it is
// the settings screen's remoteCamDelegate.
#include <QPointer>
#include <functional>
#include <string>

#include "kit/widgets/preview_feed.h"
#include "meters/speed_m_handovers.h"
#include "meters/speed_m_session.h"
#include "platform/dispatch/cancel.h"
#include "platform/ui/scene_registry.h"
#include "platform/ui/screen.h"

class QLabel;
class QPushButton;
class QSlider;

namespace kit {
class PreviewView;
}

namespace meters {

class setupSpeedM;

class speedM final : public ui::Screen, private SpeedMObserver, public remoteCamDelegate {
    Q_OBJECT
public:
    // What the session works with. The default constructor takes the program's: the cameras of the
    // platform settings, the standard user defaults, the album, the speech synthesiser, the
    // peer link and watch link of the platform settings, and this screen's snapshot stamp.
    using Services = SpeedMSession::Services;
    speedM();
    explicit speedM(Services services);
    ~speedM() override;

    // Actions.
    void startTracking() { session_.startTracking(); }  // START / STOP
    void zoomCamera();                                   // the zoom slider moved
    void gotoMenu();                                     // leaves the screen
    void showSetup();                                    // "showSetupM"
    void showResults();                                  // "showResultsM"
    void backAction() override { gotoMenu(); }

    // remoteCamDelegate, for the settings screen.
    void connectCam() override { session_.connectCam(); }
    void tearDownMultipeer() override { session_.tearDownMultipeer(); }
    void fromSetUp() override { session_.fromSetUp(); }
    void setFPS(bool slow) override;

    // Outlets.
    kit::PreviewView* cameraView() const { return cameraView_; }
    QLabel* speedText() const { return speedText_; }
    QLabel* unitText() const { return unitText_; }
    QPushButton* startBtn() const { return startBtn_; }
    QLabel* snapImg() const { return snapImg_; }
    QSlider* tracktionSlider() const { return tracktionSlider_; }
    QSlider* camZoomSlider() const { return camZoomSlider_; }
    QLabel* remoteCamIcon() const { return remoteCamIcon_; }
    QLabel* remoteCamLabel() const { return remoteCamLabel_; }
    QLabel* motionLabel() const { return motionLabel_; }
    QLabel* noticeLabel() const { return noticeLabel_; }
    QPushButton* tourBtn() const { return tourBtn_; }

    SpeedMSession& session() { return session_; }
    // Hears each result the screen shows (tests, the guide's picture maker).
    void setResultObserver(std::function<void(const SpeedMResult&)> observer) { resultObserver_ = std::move(observer); }
    // Ends the session; the screen shows nothing new afterwards. Runs when the screen is left, at
    // the latest when it is destroyed.
    void tearDown();

protected:
    void viewDidLoad() override;
    void viewWillAppear() override;
    void viewDidAppear() override;
    void viewDidDisappear() override;

private:
    // SpeedMObserver
    void viewChanged(const SpeedMView& view) override;
    void speedShown(const std::string& speedText, int decimals) override;
    void snapshotShown(const std::filesystem::path& file) override;
    void snapshotCleared() override;
    void alertRaised(const std::string& title, const std::string& message) override;
    void cameraProblem(const std::string& message) override;
    void resultMeasured(const SpeedMResult& result, bool again) override;
    void frameSearched(const image::FramePtr& frame) override;

    void buildView();

    std::function<void(const SpeedMResult&)> resultObserver_;
    bool tourAvailable_ = false;
    QPointer<setupSpeedM> setupM_;  // the settings screen while shown: it shows the link's text
    kit::PreviewView* cameraView_ = nullptr;
    QLabel* speedText_ = nullptr;
    QLabel* unitText_ = nullptr;
    QPushButton* startBtn_ = nullptr;
    QLabel* snapImg_ = nullptr;
    QSlider* tracktionSlider_ = nullptr;
    QSlider* camZoomSlider_ = nullptr;
    QLabel* remoteCamIcon_ = nullptr;
    QLabel* remoteCamLabel_ = nullptr;
    QLabel* motionLabel_ = nullptr;
    QLabel* noticeLabel_ = nullptr;  // why the last crossing gave no speed
    QPushButton* tourBtn_ = nullptr;
    kit::PreviewFeed preview_;
    dispatch::Lifetime lifetime_;
    SpeedMSession session_;
};

// Adds the Duroz I scene to the registry.
void registerSpeedM(ui::SceneRegistry& registry);

}  // namespace meters
