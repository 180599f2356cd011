#pragma once
// A camera's frames on their way to a screen as pictures: one picture at a time waits for the main
// queue (frames that come meanwhile pass, so the preview never falls behind), and with an interval,
// at most one picture in that many seconds. Copies share one feed, so a copy can ride in a frame
// handler.
#include <QImage>
#include <atomic>
#include <memory>
#include <optional>
#include <utility>

#include "platform/dispatch/main_queue.h"
#include "platform/image/frame.h"

namespace kit {

class PreviewFeed {
public:
    explicit PreviewFeed(double interval = 0) : state_(std::make_shared<State>()) { state_->interval = interval; }

    // Frame queue: hands the frame's picture to `show` on the main queue unless it is to pass.
    template <typename Show>
    void offer(const image::FramePtr& frame, const Show& show) const {
        auto picture = take(frame);
        if (!picture) return;
        dispatch::mainQueue().post([state = state_, show = Show(show), picture = std::move(*picture)]() mutable {
            state->pending = false;
            show(picture);
        });
    }

private:
    struct State {
        std::atomic<bool> pending{false};
        double interval = 0;
        double last = -1;  // frame queue only
    };
    // The frame's picture when it is to be shown, the feed then marked busy until it is.
    std::optional<QImage> take(const image::FramePtr& frame) const;

    std::shared_ptr<State> state_;
};

}  // namespace kit
