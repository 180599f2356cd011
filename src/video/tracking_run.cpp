/*
 * Moves one tracking run at a time off the main queue and brings its outcome back there. Both
 * trackers go through start(), which puts the work on a fresh serial queue and posts the result to
 * the main queue. running_ is held from start() until that delivery, and the shared cancel flag is
 * the run's only link back to the owner while it works.
 */
#include "video/tracking_run.h"

namespace video {

TrackingRun::TrackingRun(dispatch::MainQueue& main) : main_(main) {}

TrackingRun::~TrackingRun() {
    // Ended first, so a result already posted to the main queue is dropped. The flag is set before
    // the queue is waited for, or the wait would last the whole run.
    lifetime_.end();
    if (cancel_) cancel_->store(true);
    queue_.reset();  // waits for the run
}

void TrackingRun::cancel() {
    if (cancel_) cancel_->store(true);
}

bool TrackingRun::start(const char* queueName, std::function<TrackResult(const std::atomic<bool>&)> work,
                        Completion done) {
    if (running_) return false;
    running_ = true;
    queue_.reset();  // the previous run's queue has finished its only task
    // A new flag for each run: a cancel meant for the last one cannot stop this one, and the
    // task's own share keeps it alive.
    cancel_ = std::make_shared<std::atomic<bool>>(false);
    queue_ = std::make_unique<dispatch::SerialQueue>(queueName);
    auto deliver = lifetime_.wrap([this, done = std::move(done)](TrackResult& result) {
        // Cleared before the completion, which may therefore start the next run itself.
        running_ = false;
        if (done) done(std::move(result));
    });
    queue_->async([&main = main_, cancel = cancel_, work = std::move(work), deliver = std::move(deliver)]() mutable {
        auto result = std::make_shared<TrackResult>(work(*cancel));
        main.post([deliver = std::move(deliver), result]() mutable { deliver(*result); });
    });
    return true;
}

bool TrackingRun::startBlob(const BlobRunInput& input, const MidFrameStore& mid, Completion startCalc) {
    return start("Movie Reading Queue",
                 [input, mid](const std::atomic<bool>& cancel) { return readMovie(input, mid, &cancel); },
                 std::move(startCalc));
}

bool TrackingRun::startTracker(const TrackRunInput& input, TrackerFactory makeTracker, const MidFrameStore& mid,
                               DrawTrack drawTrack, Completion startCalc) {
    // The drawing calls go through the main queue too, in order, and stop with the owner.
    DrawTrack toMain = [&main = main_, draw = lifetime_.wrap(std::move(drawTrack))](int frames, BlobArray entries) {
        main.post([draw, frames, entries = std::move(entries)]() mutable { draw(frames, std::move(entries)); });
    };
    return start(
        "Tracking Queue",
        [input, makeTracker = std::move(makeTracker), mid, toMain](const std::atomic<bool>& cancel) {
            // Made anew for each run, on the run's queue, and released there when the work
            // returns.
            vision::ObjectTrackerPtr tracker = makeTracker ? makeTracker() : nullptr;
            if (!tracker) {
                TrackResult failed;
                failed.end = TrackResult::End::failed;
                failed.error = "No object tracker is available.";
                return failed;
            }
            return trackMovie(input, *tracker, mid, &cancel, toMain);
        },
        std::move(startCalc));
}

bool TrackingRun::startBlob(const BlobRunInput& input, const MidFrameStore& mid, readMDelegate& readMDel) {
    // Held by reference: the delegate has to outlive this TrackingRun.
    return startBlob(input, mid, [&readMDel](TrackResult run) { readMDel.startCalc(std::move(run)); });
}

bool TrackingRun::startTracker(const TrackRunInput& input, TrackerFactory makeTracker, const MidFrameStore& mid,
                               TrackDelegate& trackDel) {
    return startTracker(
        input, std::move(makeTracker), mid,
        [&trackDel](int frames, BlobArray entries) { trackDel.drawTrack(frames, std::move(entries)); },
        [&trackDel](TrackResult run) { trackDel.startCalc(std::move(run)); });
}

}  // namespace video
