#pragma once
// The per-frame heart of Live Speed: searches each frame for the object inside a crop (entry
// zones first, then a crop predicted from the track), adds one point per hit, and hands the
// track over when the object reaches the far edge, leaves the predicted crop or is lost.
//
// Threads: frame() and frameDropped() run on the frame queue, one frame at a time; car and human
// requests after the first hit run on the detect queue; everything else on the main queue. All
// track state sits behind one mutex, never held while a detector runs. Outputs reach the owner on
// the main queue, and never once the tracker is gone.
#include <functional>
#include <memory>
#include <optional>

#include "live/motion_detection.h"
#include "live/track_types.h"
#include "platform/dispatch/main_queue.h"
#include "platform/image/frame.h"
#include "platform/vision/human_detector.h"
#include "platform/vision/object_detector.h"

namespace live {

using Executor = std::function<void(std::function<void()>)>;

struct TrackerServices {
    dispatch::MainQueue* main = nullptr;
    Executor detectQueue;      // car and human requests after the first hit
    Executor globalQueue;      // the mid-frame writer
    vision::ObjectDetectorPtr model;  // null or unavailable: car mode finds nothing
    vision::HumanDetectorPtr human;   // null or unavailable: human-mode frames are ignored
    int maxInFlight = 2;       // frames handed to the detect queue and not yet done
    std::function<double()> clock;  // for debug lines; the main queue's clock when unset
};

// Everything the owner hears. All but writeMidFrame run on the main queue.
struct TrackerOutputs {
    std::function<void(const FinishedTrack&)> finishTracking;
    std::function<void(bool rightSide)> flashZone;
    std::function<void()> unflashZones;
    std::function<void()> hideZones;
    std::function<void()> adjustExposure;  // every 15th frame since START, measuring or not
    // Runs on the global queue and may outlive the owner: it must not reach into a screen.
    std::function<void(const image::FramePtr&)> writeMidFrame;
};

// What the owner sets from its settings, on the main queue.
struct TrackerConfig {
    trackingMode mode = trackingMode::object;
    double distance = 1.0;  // metres to the object's path
    bool newDevice = false;
    bool snapShot = false;
};

class LiveTracker {
public:
    LiveTracker(TrackerServices services, TrackerOutputs outputs);
    ~LiveTracker();
    LiveTracker(const LiveTracker&) = delete;
    LiveTracker& operator=(const LiveTracker&) = delete;

    // Main queue.
    void configure(const TrackerConfig& config);
    void setSensitivity(float s);
    // A source that waits for its frames to be handled (a replay) has every frame searched, in
    // order, on the frame queue: nothing is handed to the detect queue and nothing is dropped.
    void setSearchEveryFrame(bool every);
    void startMeasurement();
    void stopMeasurement();  // drops an object-mode track; a car or human request in flight finishes it
    bool isTracking() const;
    FinishedTrack currentTrack() const;

    // Frame queue.
    void frame(const image::FramePtr& frame);
    void frameDropped(double frameTime);

    struct Core;

private:
    std::shared_ptr<Core> core_;
};

}  // namespace live
