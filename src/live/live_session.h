#pragma once
// A Live Speed measurement session: the camera, the tracker searching its frames, the fit when a
// crossing ends, the automatic restart, speech, the stamped snapshot and the "liveLog" entry. It
// is plain C++: the Live Speed screen shows its state and forwards the user's input, and the
// replay tool drives it from a movie with no screen at all.
//
// Threads: everything but `frameSearched` runs on the main queue, and so does every call of the
// observer but that one, which comes on the camera's frame queue. The session is made, used and
// destroyed on the main queue; tearDown() (at the latest its destructor) joins the frame queue, so
// the observer is never called after it.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "live/custom_exposure.h"
#include "live/handovers.h"
#include "kit/live_camera.h"
#include "live/live_set.h"
#include "live/live_tracker.h"
#include "live/mid_frame.h"
#include "live/speed_finisher.h"
#include "platform/dispatch/cancel.h"
#include "platform/image/bgra_image.h"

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

// One measured crossing, as the screen showed it.
struct LiveResult {
    double speed = 0;  // in the unit
    std::string unit;
    int points = 0;    // track points
    bool fromRight = false;
    double time = 0;   // seconds from the first to the last point of the fit
    std::string text;  // resultsText
};

// One ended measurement as the fit saw it, whether it gave a speed or not: what a replay logs.
struct EndedTrack {
    bool fromRight = false;
    std::vector<ResultsPoint> points;  // time, position from the entry edge
    Regression regression;             // of the fit; zero when there was none
    double speed = 0;                  // in the unit, when there was a fit
    std::string refusal;               // why no speed was shown, in words; empty when one was
};

// What the screen shows apart from the speed: the START button's title and the zone markers.
struct LiveView {
    std::string startTitle = "START";
    bool zonesShown = true;      // the two entry zones
    bool leftLit = false;        // an entry zone flashing while a crossing is found in it
    bool rightLit = false;
    bool trackZoneShown = false;
    bool operator==(const LiveView&) const = default;
};

class LiveSessionObserver {
public:
    virtual ~LiveSessionObserver() = default;
    virtual void viewChanged(const LiveView&) {}
    // A speed to show in large figures; `decimals` of them are the fraction.
    virtual void speedShown(const std::string& /*speedText*/, int /*decimals*/) {}
    virtual void speedCleared() {}  // START: "00"
    virtual void alertRaised(const std::string& /*title*/, const std::string& /*message*/, bool /*translate*/) {}
    // The camera failed or there is none; `message` says what in the capture layer's words.
    virtual void cameraProblem(const std::string& /*message*/) {}
    virtual void resultMeasured(const LiveResult&) {}
    // Every measurement that ended, with its points and what became of it (after resultMeasured).
    virtual void trackEnded(const EndedTrack&) {}
    // Frame queue: a frame the tracker has just searched (the screen's preview).
    virtual void frameSearched(const image::FramePtr&) {}
};

class LiveSession : private FinishSink {
public:
    // What a session works with.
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
        // The album's JPEG of the mid frame with the speed and date lines drawn on it; none (with
        // the reason) when it cannot be made. Unset: no snapshot is saved.
        std::function<std::optional<std::vector<uint8_t>>(const image::BgraImage& picture, const std::string& speedLine,
                                                          const std::string& dateLine, std::string* error)>
            stampSnapshot;
    };

    explicit LiveSession(Services services);
    ~LiveSession();
    LiveSession(const LiveSession&) = delete;
    LiveSession& operator=(const LiveSession&) = delete;

    void setObserver(LiveSessionObserver* observer) { observer_ = observer; }

    // Loads the detectors, starts the camera and checks the album (once, when the screen loads).
    void open();
    // Reads the settings and the distance again and applies them to the tracker and the camera; a
    // measurement running ends.
    void applySettings();
    // Fits the last track again with the current settings (back from the settings screen).
    void reevaluate();

    // START / STOP, as the button does it.
    void startTracking();
    // Starts a measurement (START and the automatic restart).
    void startMeasurement();

    // Stops the capture (joining its thread), the timers and the detection work; nothing is
    // reported afterwards. At the latest in the destructor.
    void tearDown();

    // State.
    const LiveView& view() const { return view_; }
    const LiveSet& setUp() const { return setUp_; }
    trackingMode trackMode() const { return trackMode_; }
    double distance() const { return distance_; }
    double distanceR() const { return distanceR_; }
    bool newDevice() const { return newDevice_; }
    bool isTracking() const { return tracker_ && tracker_->isTracking(); }
    bool isAutostarting() { return finisher_.autoRestart().armed(); }
    const SpeedFinisher& results() const { return finisher_; }
    kit::LiveCamera& camera() { return camera_; }
    const kit::LiveCamera& camera() const { return camera_; }
    MidFrameWriter* midFrameWriter() const { return writer_.get(); }
    LiveSetupHandover setupHandover() const;
    LiveResultsHandover resultsHandover() const;

private:
    // FinishSink
    void setStartTitle(const std::string& title) override;
    void hideZones() override;
    void showTranslatableAlert(const std::string& title, const std::string& message, bool translate) override;
    void showSpeed(const std::string& speedText, int decimals) override;
    void speak(const std::string& text, float rate) override;
    bool saveSnapshot(const std::string& speedText, const std::string& trackingText, double distance) override;
    void logResult(const std::string& speedText, const std::string& imageName, const std::string& trackingText,
                   double distance) override;

    void setupCamera();
    void cameraFailed(const std::string& message);
    void reportCameraProblem(const std::string& message);
    void finishTracking(bool ended, const FinishedTrack& track);
    void reportResult(const FinishedTrack& track);
    void stopMeasurement();
    void onFrame(const image::FramePtr& frame);
    void checkPhotoAccess();
    void ensureAlbum();
    void changeView(const std::function<void(LiveView&)>& change);
    double wallNow() const { return services_.wallClock(); }

    Services services_;
    LiveSessionObserver* observer_ = nullptr;
    LiveView view_;
    LiveSet setUp_;
    double distance_ = 0;  // none until the user gives one: a speed needs the real distance
    double distanceR_ = 0;
    bool newDevice_ = false;
    bool tornDown_ = false;
    std::string cameraProblem_;  // the last failure of the capture, in its own words
    trackingMode trackMode_ = trackingMode::object;
    CustomExposure customExp_;
    SpeedFinisher finisher_;
    std::shared_ptr<MidFrameSlot> finishedSlot_;

    dispatch::Lifetime lifetime_;
    // Torn down in this order (reverse of declaration): camera, tracker, detection, writer.
    std::shared_ptr<MidFrameWriter> writer_;
    std::unique_ptr<dispatch::WorkerPool> detectQueue_;
    std::unique_ptr<LiveTracker> tracker_;
    kit::LiveCamera camera_;
};

}  // namespace live
