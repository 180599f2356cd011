#pragma once
// Runs one tracking run at a time on a serial queue of its own and hands its end to the main queue
// by value. Owned by the analysis screen: cancel() when the screen is left; destroying it cancels
// the run, waits for it and drops what it would still deliver.
#include <atomic>
#include <functional>
#include <memory>

#include "platform/dispatch/cancel.h"
#include "platform/dispatch/main_queue.h"
#include "platform/dispatch/serial_queue.h"
#include "video/blob_tracker.h"
#include "video/track_movie.h"

namespace video {

// The analysis screen's side of the two trackers. Calls come on the main queue, and only while the
// TrackingRun that started the run lives: the screen owns both.
class readMDelegate {
public:
    virtual ~readMDelegate() = default;
    virtual void startCalc(TrackResult run) = 0;
};

class TrackDelegate {
public:
    virtual ~TrackDelegate() = default;
    virtual void startCalc(TrackResult run) = 0;
    // Step the player `frames` forward; `entries` is the track so far.
    virtual void drawTrack(int frames, BlobArray entries) = 0;
};

class TrackingRun {
public:
    using Completion = std::function<void(TrackResult)>;              // on the main queue
    using TrackerFactory = std::function<vision::ObjectTrackerPtr()>;  // called on the run's queue

    explicit TrackingRun(dispatch::MainQueue& main);
    ~TrackingRun();
    TrackingRun(const TrackingRun&) = delete;
    TrackingRun& operator=(const TrackingRun&) = delete;

    // Start a run; false (and nothing happens) while another one has not delivered its end yet.
    // Called on the main queue.
    bool startBlob(const BlobRunInput& input, const MidFrameStore& mid, Completion startCalc);
    bool startTracker(const TrackRunInput& input, TrackerFactory makeTracker, const MidFrameStore& mid,
                      DrawTrack drawTrack, Completion startCalc);

    bool startBlob(const BlobRunInput& input, const MidFrameStore& mid, readMDelegate& readMDel);
    bool startTracker(const TrackRunInput& input, TrackerFactory makeTracker, const MidFrameStore& mid,
                      TrackDelegate& trackDel);

    // The run stops at its next frame and ends as cancelled (the object tracker: with what it has).
    void cancel();
    bool running() const { return running_; }

private:
    bool start(const char* queueName, std::function<TrackResult(const std::atomic<bool>&)> work, Completion done);

    dispatch::MainQueue& main_;
    dispatch::Lifetime lifetime_;
    std::unique_ptr<dispatch::SerialQueue> queue_;
    std::shared_ptr<std::atomic<bool>> cancel_;
    bool running_ = false;
};

}  // namespace video
