#pragma once
// The video mode's recording screen: the back camera at 1280 x 720 and its highest frame rate,
// short exposures, START RECORDING / STOP RECORDING into "output.mov" in the temporary folder, a
// zoom control, and on the end of each recording the way to the analysis of that movie. Back from
// an analysis that did not save the recording, it asks whether to keep it. The first visit shows
// the tour before the capture starts.
#include <QPointer>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "kit/widgets/preview_feed.h"
#include "platform/capture/discovery.h"
#include "platform/capture/movie_file_output.h"
#include "platform/capture/session.h"
#include "platform/capture/video_output.h"
#include "platform/dispatch/cancel.h"
#include "platform/dispatch/serial_queue.h"
#include "platform/ui/screen.h"
#include "video/video_exposure.h"

class QPushButton;
class QTimer;

namespace store {
class UserDefaults;
}
namespace ui {
class SceneRegistry;
class SegmentedControl;
}

namespace video {

class CameraView;

class speedV final : public ui::Screen {
    Q_OBJECT
public:
    // What the screen works with. The default constructor takes the program's: the cameras of the
    // platform settings, the program's records and its temporary folder.
    struct Services {
        std::function<capture::DiscoveredCameras()> discoverCameras;
        store::UserDefaults* defaults = nullptr;
        std::optional<std::filesystem::path> temporaryDir;
        std::filesystem::path documents;  // the saved-video folder is inside
        // Runs on the frame queue with each frame's time (tests follow the capture through it).
        std::function<void(double frameTime)> frameGate;
        bool preview = true;
    };

    speedV();
    explicit speedV(Services services);
    ~speedV() override;

    // Actions.
    void startCam();           // START RECORDING / STOP RECORDING
    void setZoom(int index);   // 0 normal, 1 zoom
    void gotoMenu();           // back
    void showVideoList();      // the saved videos
    void backAction() override { gotoMenu(); }
    // The capture set-up; false when there is no usable camera.
    bool setupAVsession();
    // One pass of the exposure loop (the timer's).
    void adjustExposure();

    // Outlets.
    QPointer<CameraView> cameraView;
    QPointer<QPushButton> startCamBtn;
    QPointer<ui::SegmentedControl> zoomBtn;
    QPointer<QWidget> zoomBtnView;

    // State, for checks.
    int frmRate() const { return frmRate_; }
    bool isRecording() const { return recording_; }
    bool isCapturing() const { return avSession_.isRunning(); }
    const std::filesystem::path& videourl() const { return videourl_; }
    float setupFactor() const { return setupFactor_; }
    std::shared_ptr<capture::Camera> currentCamera() const { return currentCamera_; }
    bool exposureTimerActive() const;

protected:
    void viewDidLoad() override;
    void viewWillAppear() override;
    void viewDidAppear() override;
    void viewDidDisappear() override;

private:
    void buildView();
    void recordingFinished(const std::string& path, const std::string& error);
    void analyzeMovie();
    void restartCapture();
    void showProblem(const QString& title, const std::string& message);
    void onFrame(const image::FramePtr& frame);
    void tearDown();
    void askToKeepRecording();
    void keepRecording(const std::filesystem::path& recording);

    Services services_;
    std::shared_ptr<capture::Camera> backCamera_, teleCamera_, currentCamera_;
    std::shared_ptr<capture::MovieFileOutput> movieFileOutput_;
    std::shared_ptr<capture::VideoFrameOutput> previewOutput_;
    VideoExposureLoop exposure_;
    QTimer* expTimer_ = nullptr;
    int frmRate_ = 30;
    bool recording_ = false;
    bool finishing_ = false;  // STOP pressed; the movie is still being written
    bool captureReady_ = false;
    bool tornDown_ = false;
    std::filesystem::path videourl_;
    float setupFactor_ = 0;
    // A recording handed to the analysis and not yet kept or discarded, and the saved videos then.
    std::filesystem::path unsettled_;
    std::set<std::string> savedBefore_;
    std::unique_ptr<dispatch::SerialQueue> keepQueue_;  // copies kept recordings

    kit::PreviewFeed preview_;
    dispatch::Lifetime lifetime_;
    capture::Session avSession_;  // last: stops (and joins) before the outputs and cameras go
};

// Adds the recording screen, its tour, the analysis screen, the saved-videos list and the settings screen
// to a registry.
void registerVideoScenes(ui::SceneRegistry& registry);

}  // namespace video
