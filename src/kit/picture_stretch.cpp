/*
 * Builds a copy of a frame in which the picture between side bars fills the full width. mapFor
 * turns a span into two column tables, and stretched copies luma and chroma rows through them into
 * pooled planes. The tables stay in the object and are rebuilt when the span changes, so calls
 * must not overlap.
 */
#include "kit/picture_stretch.h"

#include <algorithm>
#include <cmath>


namespace kit {

namespace {
constexpr int kW = image::Frame::kWidth, kH = image::Frame::kHeight;
constexpr int kTop = kGridTop, kBottom = kGridBottom;
}  // namespace

void PictureStretch::mapFor(const PictureSpan& span) {
    mapped_ = span;
    // The clamps keep at least one source column, inside the frame. A span of 0.25 to 0.75 gives
    // left 320 and width 640, so columns 0 and 1279 read 320 and 959.
    const int left = std::clamp(int(std::lround(span.left * kW)), 0, kW - 1);
    const int width = std::clamp(int(std::lround(span.right * kW)) - left, 1, kW - left);
    // Each column takes the picture's pixel under its centre.
    for (int x = 0; x < kW; ++x) lumaX_[x] = uint16_t(left + (2 * x + 1) * width / (2 * kW));
    // A Cb,Cr pair covers two columns: the pair under the pixel at their common edge.
    for (int x = 0; x < kW / 2; ++x)
        chromaX_[x] = uint16_t(std::min((left + (2 * x + 1) * width / kW) / 2, kW / 2 - 1));
}

image::FramePtr PictureStretch::stretched(const image::FramePtr& frame, const PictureSpan& span) {
    if (!frame || !frame->isPreset() || frame->lumaRowBytes() < kW || frame->chromaRowBytes() < kW ||
        span == PictureSpan{})
        return frame;
    // The tables start zeroed while mapped_ starts as the full span, but that span has already
    // returned above.
    if (!(span == mapped_)) mapFor(span);
    auto luma = planes_.take(size_t(kW) * kH), chroma = planes_.take(size_t(kW) * (kH / 2));
    for (int y = kTop; y < kBottom; ++y) {
        const uint8_t* from = frame->luma() + size_t(y) * frame->lumaRowBytes();
        uint8_t* to = luma->data() + size_t(y) * kW;
        for (int x = 0; x < kW; ++x) to[x] = from[lumaX_[x]];
    }
    // Chroma has half the rows: 55 to 304 serve luma rows 110 to 609.
    for (int y = kTop / 2; y < kBottom / 2; ++y) {
        const uint8_t* from = frame->chroma() + size_t(y) * frame->chromaRowBytes();
        uint8_t* to = chroma->data() + size_t(y) * kW;
        for (int x = 0; x < kW / 2; ++x) {
            const uint8_t* pair = from + 2 * chromaX_[x];
            to[2 * x] = pair[0];
            to[2 * x + 1] = pair[1];
        }
    }
    auto out = image::Frame::nv12(kW, kH, image::Frame::Plane(std::move(luma)), kW, image::Frame::Plane(std::move(chroma)),
                                  kW, frame->time(), frame->metadata());
    return out ? out : frame;
}

}  // namespace kit
