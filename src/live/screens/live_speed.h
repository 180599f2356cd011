#pragma once
// The Live Speed screen: the camera picture with the two entry zones, the speed in large figures,
// START / STOP, and the ways to the settings and the results. Frames are searched on the frame
// queue by the live tracker; each result is shown, spoken when asked, stamped onto a snapshot
// for the photo album when asked, and logged in "liveLog".
#include <QImage>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kit/widgets/preview_feed.h"
#include "live/custom_exposure.h"
#include "live/live_set.h"
#include "live/live_tracker.h"
#include "live/handovers.h"
#include "live/live_camera.h"
#include "live/mid_frame.h"
#include "live/speed_finisher.h"
#include "platform/dispatch/cancel.h"
#include "platform/ui/scene_registry.h"
#include "platform/ui/screen.h"

class QLabel;
class QPushButton;

namespace dispatch {
class WorkerPool;
}
namespace services {
class PhotoLibrary;
class Speaker;
}
namespace store {
class UserDefaults;
}

namespace live {

class PreviewView;

class LiveSpeed final : public ui::Screen, private FinishSink {
    Q_OBJECT
public:
    // What the screen works with. The default constructor takes the program's: the cameras of the
    // platform settings, the standard user defaults, the folder photo album, the speech
    // synthesiser and the detection model files.
    struct Services {
        std::function<capture::DiscoveredCameras()> discoverCameras;
        store::UserDefaults* defaults = nullptr;
        services::PhotoLibrary* photos = nullptr;
        services::Speaker* speaker = nullptr;
        std::string deviceModel;
        std::function<vision::ObjectDetectorPtr()> loadModel;
        std::function<vision::HumanDetectorPtr()> makeHumanDetector;
        std::optional<std::filesystem::path> temporaryDir;  // where "mid.jpg" goes; none: not written
        std::function<double()> wallClock;                  // seconds since 1970, for the log and imprint
        // Runs on the frame queue before each frame is searched, with its time (replays keep the
        // main queue in step with the movie through it).
        std::function<void(double frameTime)> frameGate;
        bool preview = true;  // draw the camera picture
    };

    // What one result showed, for whoever watches the screen (the replay tool).
    struct Result {
        double speed = 0;        // in the unit
        std::string unit;
        int points = 0;          // track points
        bool fromRight = false;
        double time = 0;         // seconds from the first to the last point of the fit
        std::string text;        // resultsText
    };

    LiveSpeed();
    explicit LiveSpeed(Services services);
    ~LiveSpeed() override;

    // Actions.
    void startTracking();     // START / STOP
    void goBack();            // leaves the screen
    void startMeasurement();  // START and the automatic restart
    void showSetup();         // "showLiveSetup"
    void showResults();       // "showLiveResults"
    void backAction() override { goBack(); }

    // Outlets.
    QLabel* speedText() const { return speedText_; }
    QLabel* unitText() const { return unitText_; }
    QPushButton* startBtn() const { return startBtn_; }
    PreviewView* cameraView() const { return cameraView_; }

    // State, for the screens it opens and for checks.
    const LiveSet& setUp() const { return setUp_; }
    double distance() const { return distance_; }
    double distanceR() const { return distanceR_; }
    double camFov() const { return camera_.camFov(); }
    double frameRate() const { return camera_.frameRate(); }
    bool newDevice() const { return newDevice_; }
    bool isTracking() const { return tracker_ && tracker_->isTracking(); }
    bool isAutostarting() { return finisher_.autoRestart().armed(); }
    const SpeedFinisher& results() const { return finisher_; }
    LiveCamera& camera() { return camera_; }
    MidFrameWriter* midFrameWriter() const { return writer_.get(); }
    LiveSetupHandover setupHandover() const;
    LiveResultsHandover resultsHandover() const;

    void setResultObserver(std::function<void(const Result&)> observer) { observer_ = std::move(observer); }

    // Stops the capture (joining its thread), the timers and the detection work; the screen shows
    // nothing new afterwards. Runs when the screen is left, at the latest when it is destroyed.
    void tearDown();

protected:
    void viewDidLoad() override;
    void viewWillAppear() override;
    void viewDidDisappear() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // FinishSink
    void setStartTitle(const std::string& title) override;
    void hideZones() override;
    void showTranslatableAlert(const std::string& title, const std::string& message, bool translate) override;
    void showSpeed(const std::string& speedText, int decimals) override;
    void speak(const std::string& text, float rate) override;
    bool saveSnapshot(const std::string& speedText, const std::string& trackingText) override;
    void logResult(const std::string& speedText, const std::string& imageName,
                   const std::string& trackingText) override;

    void buildView();
    void setupCamera();
    void cameraFailed(const std::string& message);  // main queue
    void showCameraProblem(const std::string& message);
    std::string cameraProblem_;  // the last failure of the capture, in its own words
    void finishTracking(bool ended, const FinishedTrack& track);
    void stopMeasurement();
    void onFrame(const image::FramePtr& frame);
    void checkPhotoAccess();
    void ensureAlbum();
    double wallNow() const;

    Services services_;
    LiveSet setUp_;
    double distance_ = 0;  // none until the user gives one: a speed needs the real distance
    double distanceR_ = 0;
    bool newDevice_ = false;
    bool fromSetup_ = true;
    bool didLayout_ = false;
    bool tornDown_ = false;
    trackingMode trackMode_ = trackingMode::object;
    CustomExposure customExp_;
    SpeedFinisher finisher_;
    std::shared_ptr<MidFrameSlot> finishedSlot_;
    std::function<void(const Result&)> observer_;

    QLabel* speedText_ = nullptr;
    QLabel* unitText_ = nullptr;
    QPushButton* startBtn_ = nullptr;
    PreviewView* cameraView_ = nullptr;

    // The preview: at most one picture on its way to the main queue, a few per second.
    kit::PreviewFeed preview_;

    dispatch::Lifetime lifetime_;
    // Torn down in this order (reverse of declaration): camera, tracker, detection, writer.
    std::shared_ptr<MidFrameWriter> writer_;
    std::unique_ptr<dispatch::WorkerPool> detectQueue_;
    std::unique_ptr<LiveTracker> tracker_;
    LiveCamera camera_;
};

// Adds the Live Speed scene to the registry.
void registerLiveSpeed(ui::SceneRegistry& registry);

}  // namespace live
