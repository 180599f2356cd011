#include "platform/capture/video_output.h"

namespace capture {

VideoFrameOutput::VideoFrameOutput(std::string queueName)
    : handlers_(std::make_shared<const Handlers>()), queue_(std::move(queueName)) {}

VideoFrameOutput::~VideoFrameOutput() {
    sessionStopping();
    queue_.sync([] {});
    queue_.stop();
}

void VideoFrameOutput::setHandlers(FrameHandler frames, DropHandler drops) {
    auto h = std::make_shared<const Handlers>(Handlers{std::move(frames), std::move(drops)});
    std::lock_guard lock(mutex_);
    handlers_ = std::move(h);
}

void VideoFrameOutput::take(const image::FramePtr& frame, bool waitForConsumer) {
    std::shared_ptr<const Handlers> h;
    bool drop;
    {
        std::unique_lock lock(mutex_);
        if (waitForConsumer) idle_.wait(lock, [this] { return !busy_ || releasing_; });
        // A frame let go because the session is stopping was not dropped by a busy consumer: it
        // is left out without a drop report.
        if (busy_ && releasing_) return;
        drop = busy_;
        busy_ = true;
        h = handlers_;
    }
    if (drop) {
        dropped_.fetch_add(1);
        if (h->drops) queue_.async([h, time = frame->time()] { h->drops(time); });
        return;
    }
    const bool queued = queue_.async([this, h, frame] {
        if (h->frames) h->frames(frame);
        delivered_.fetch_add(1);
        {
            std::lock_guard lock(mutex_);
            busy_ = false;
        }
        idle_.notify_all();
    });
    if (!queued) {
        std::lock_guard lock(mutex_);
        busy_ = false;
    }
}

void VideoFrameOutput::sessionStarting() {
    std::lock_guard lock(mutex_);
    releasing_ = false;
}

void VideoFrameOutput::sessionStopping() {
    {
        std::lock_guard lock(mutex_);
        releasing_ = true;
    }
    idle_.notify_all();
}

void VideoFrameOutput::sessionStopped() {
    // Let the frame in flight and the drop reports finish; from a handler itself, nothing to wait for.
    if (!queue_.isCurrent()) queue_.sync([] {});
}

}  // namespace capture
