#pragma once
// Keeps a session's main queue in step with a movie replayed frame by frame, so that a replay gives
// the same results in every run.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/capture/movie_file_camera.h"
#include "platform/dispatch/clock.h"
#include "platform/dispatch/manual_main_queue.h"

namespace replay {

// Keeps the screen's main queue in step with the movie: before each frame is searched, the main
// queue's clock moves to that frame's time and runs what is due, so the automatic restart and the
// results come at the same frame in every run.
class Lockstep {
public:
    explicit Lockstep(dispatch::ManualMainQueue& main) : main_(main) {}

    // Frame queue: waits until the main queue has caught up with this frame. With nothing queued
    // there, nothing can fall due before this frame, so it goes on at once. With nothing due by
    // this frame's time, catching up only moves the clock, which needs no trip to the main thread.
    void frame(double time) {
        if (!started_.load()) {
            // The camera starts with the screen; START comes before the first frame is searched,
            // so every run sees the movie from its first frame on.
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return started_.load() || released_; });
        }
        if (main_.pending() == 0) return;
        std::unique_lock lock(mutex_);
        if (origin_ && main_.advanceIfNothingDue(mainTimeLocked(time))) return;
        const uint64_t seq = ++frameSeq_;
        frameTime_ = time;
        changed_.notify_all();
        changed_.wait(lock, [&] { return doneSeq_ >= seq || released_; });
    }
    // Main: the main queue's time that goes with a frame's time. The first frame handed over is
    // the origin: it goes with `mainStart`.
    double mainTime(double frameTime, double mainStart) {
        std::lock_guard lock(mutex_);
        if (!origin_) origin_ = {mainStart, frameTime};
        return mainTimeLocked(frameTime);
    }
    // Main: the next frame waiting, if one comes within `wait` seconds.
    std::optional<std::pair<uint64_t, double>> next(double wait) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::duration<double>(wait), [&] { return frameSeq_ > doneSeq_; });
        if (frameSeq_ == doneSeq_) return std::nullopt;
        return std::make_pair(frameSeq_, frameTime_);
    }
    void done(uint64_t seq) {
        std::lock_guard lock(mutex_);
        doneSeq_ = seq;
        changed_.notify_all();
    }
    // Main: START has been pressed; frames may be searched.
    void start() {
        std::lock_guard lock(mutex_);
        started_ = true;
        changed_.notify_all();
    }
    // No frame waits any more (the end of the run).
    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    double mainTimeLocked(double frameTime) const { return origin_->first + (frameTime - origin_->second); }

    dispatch::ManualMainQueue& main_;
    std::mutex mutex_;
    std::optional<std::pair<double, double>> origin_;  // main time, frame time
    std::condition_variable changed_;
    uint64_t frameSeq_ = 0, doneSeq_ = 0;
    double frameTime_ = 0;
    std::atomic<bool> started_{false};
    bool released_ = false;
};

// Main: hands the main queue each frame that waits for it, at that frame's time, until the camera
// has played the movie through and every frame played has been delivered (`delivered`: how many).
inline void playMovie(Lockstep& lockstep, dispatch::ManualMainQueue& main, const capture::MovieFileCamera& camera,
                      const std::function<uint64_t()>& deliveredFrames) {
    const double mainStart = main.now();
    double lastProgress = dispatch::monotonicNow();
    uint64_t delivered = 0;
    for (;;) {
        if (auto frame = lockstep.next(0.005)) {
            const double target = lockstep.mainTime(frame->second, mainStart);
            if (target > main.now()) main.advance(target - main.now());
            main.runDue();
            lockstep.done(frame->first);
            lastProgress = dispatch::monotonicNow();
            continue;
        }
        // Frames that needed nothing of the main queue pass without being handed over.
        const uint64_t deliveredNow = deliveredFrames();
        if (deliveredNow != delivered) {
            delivered = deliveredNow;
            lastProgress = dispatch::monotonicNow();
        }
        // Every frame the camera played has been searched once it says that none follows.
        // Waiting for progress is a guard only: on a busy machine a 4K movie's first frame
        // can take seconds.
        const bool allDelivered = camera.finished() && delivered >= camera.framesPlayed();
        if (allDelivered || dispatch::monotonicNow() - lastProgress > 60) break;
    }
}

// The movie as a lossless camera whose picture spans `hfov` degrees, decoded on `decoderThreads`
// threads (0: as many as the decoder chooses); none, with the reason on stderr, when it cannot be
// played.
inline std::shared_ptr<capture::MovieFileCamera> openMovie(const std::string& path, double hfov,
                                                           int decoderThreads = 0) {
    std::string error;
    capture::MovieFileCamera::Options movie;
    movie.fieldOfView = hfov;
    movie.loop = false;
    movie.lossless = true;
    movie.decoderThreads = decoderThreads;  // the decoder is the slowest step of a replay
    auto camera = capture::MovieFileCamera::open(path, capture::Role::wide, movie, &error);
    if (!camera) std::fprintf(stderr, "quorvex-replay: %s\n", error.c_str());  // it names the movie and the reason
    return camera;
}

}  // namespace replay
