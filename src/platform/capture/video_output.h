#pragma once
// The video-frame output: frames to a handler on a serial queue of their own, in order. A frame that
// arrives while the previous one is still being handled is dropped and reported, unless the source
// is lossless, in which case the capture waits for the handler.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/capture/output.h"
#include "platform/dispatch/serial_queue.h"

namespace capture {

class VideoFrameOutput final : public Output {
public:
    using FrameHandler = std::function<void(const image::FramePtr&)>;
    using DropHandler = std::function<void(double frameTime)>;  // the dropped frame's time

    explicit VideoFrameOutput(std::string queueName = "videoQueue");
    ~VideoFrameOutput() override;  // finishes the queued work, then joins the queue

    // Both run on queue(), in frame order. May be changed at any time.
    void setHandlers(FrameHandler frames, DropHandler drops = {});
    dispatch::SerialQueue& queue() { return queue_; }

    uint64_t deliveredFrames() const { return delivered_.load(); }
    uint64_t droppedFrames() const { return dropped_.load(); }

    void take(const image::FramePtr& frame, bool waitForConsumer) override;
    void sessionStarting() override;
    void sessionStopping() override;
    void sessionStopped() override;

private:
    struct Handlers {
        FrameHandler frames;
        DropHandler drops;
    };

    std::mutex mutex_;
    std::condition_variable idle_;
    std::shared_ptr<const Handlers> handlers_;
    bool busy_ = false;       // a frame is queued or being handled
    bool releasing_ = false;  // the session is stopping: nobody waits any more
    std::atomic<uint64_t> delivered_{0}, dropped_{0};
    dispatch::SerialQueue queue_;  // last: joined before the rest goes
};

}  // namespace capture
