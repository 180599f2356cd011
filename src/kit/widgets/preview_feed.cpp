/*
 * Decides whether a frame becomes the next picture, and converts it if so.
 */
#include "kit/widgets/preview_feed.h"

#include "platform/dispatch/clock.h"
#include "platform/image/convert.h"
#include "platform/image/qimage_bridge.h"

namespace kit {

std::optional<QImage> PreviewFeed::take(const image::FramePtr& frame) const {
    if (!frame || !frame->hasPixels() || state_->pending.load()) return std::nullopt;
    const double now = dispatch::monotonicNow();
    // The starting value of -1 lets the first frame through whatever the interval.
    if (state_->interval > 0 && state_->last >= 0 && now - state_->last < state_->interval) return std::nullopt;
    auto picture = image::toBgra(*frame, image::YuvRange::full);
    if (!picture) return std::nullopt;
    // Marked only after a successful conversion, so a failed frame does not hold back the next.
    state_->last = now;
    state_->pending = true;
    return image::toQImage(std::move(*picture));
}

}  // namespace kit
