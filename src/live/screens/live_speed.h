#pragma once
// The Live Speed screen: the camera picture with the two entry zones, the speed in large figures,
// START / STOP, and the ways to the settings and the results. It shows the state of a Live Speed
// session (live/live_session.h), which does the measuring, and forwards the user's input to it.
#include <QImage>
#include <functional>
#include <string>

#include "kit/widgets/preview_feed.h"
#include "live/live_session.h"
#include "platform/dispatch/cancel.h"
#include "platform/ui/scene_registry.h"
#include "platform/ui/screen.h"

class QLabel;
class QPushButton;

namespace kit {
class PreviewView;
}

namespace live {

class LiveSpeed final : public ui::Screen, private LiveSessionObserver {
    Q_OBJECT
public:
    // What the session works with. The default constructor takes the program's: the cameras of
    // the platform settings, the standard user defaults, the folder photo album, the speech
    // synthesiser, the detection model files and the snapshot stamp.
    using Services = LiveSession::Services;
    using Result = LiveResult;

    LiveSpeed();
    explicit LiveSpeed(Services services);
    ~LiveSpeed() override;

    // Actions.
    void startTracking() { session_.startTracking(); }  // START / STOP
    void goBack();            // leaves the screen
    void showSetup();         // "showLiveSetup"
    void showResults();       // "showLiveResults"
    void backAction() override { goBack(); }

    // Outlets.
    QLabel* speedText() const { return speedText_; }
    QLabel* unitText() const { return unitText_; }
    QPushButton* startBtn() const { return startBtn_; }
    kit::PreviewView* cameraView() const { return cameraView_; }

    // The session, and its state for the screens this one opens and for checks.
    LiveSession& session() { return session_; }
    const LiveSet& setUp() const { return session_.setUp(); }
    double distance() const { return session_.distance(); }
    double distanceR() const { return session_.distanceR(); }
    double camFov() const { return session_.camera().camFov(); }
    double frameRate() const { return session_.camera().frameRate(); }
    bool newDevice() const { return session_.newDevice(); }
    bool isTracking() const { return session_.isTracking(); }
    bool isAutostarting() { return session_.isAutostarting(); }
    const SpeedFinisher& results() const { return session_.results(); }
    kit::LiveCamera& camera() { return session_.camera(); }
    MidFrameWriter* midFrameWriter() const { return session_.midFrameWriter(); }
    LiveSetupHandover setupHandover() const { return session_.setupHandover(); }
    LiveResultsHandover resultsHandover() const { return session_.resultsHandover(); }

    // Hears each result the screen shows (the guide's picture maker).
    void setResultObserver(std::function<void(const Result&)> observer) { resultObserver_ = std::move(observer); }

    // Ends the session; the screen shows nothing new afterwards. Runs when the screen is left, at
    // the latest when it is destroyed.
    void tearDown();

protected:
    void viewDidLoad() override;
    void viewWillAppear() override;
    void viewDidDisappear() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // LiveSessionObserver
    void viewChanged(const LiveView& view) override;
    void speedShown(const std::string& speedText, int decimals) override;
    void speedCleared() override;
    void alertRaised(const std::string& title, const std::string& message, bool translate) override;
    void cameraProblem(const std::string& message) override;
    void resultMeasured(const LiveResult& result) override;
    void frameSearched(const image::FramePtr& frame) override;

    void buildView();

    bool fromSetup_ = true;
    bool didLayout_ = false;
    std::function<void(const Result&)> resultObserver_;

    QLabel* speedText_ = nullptr;
    QLabel* unitText_ = nullptr;
    QPushButton* startBtn_ = nullptr;
    kit::PreviewView* cameraView_ = nullptr;

    // The preview: at most one picture on its way to the main queue, a few per second.
    kit::PreviewFeed preview_;
    dispatch::Lifetime lifetime_;
    LiveSession session_;
};

// Adds the Live Speed scene to the registry.
void registerLiveSpeed(ui::SceneRegistry& registry);

}  // namespace live
