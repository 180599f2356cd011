/*
 * Evens out brightness changes from frame to frame: luma is summed per detector column, compared
 * with a running mean of earlier frames, and the median ratio becomes one gain for the detector's
 * rows. The mean and the swing carry over between calls, so frames need to come in order. The
 * first usable frame only seeds the mean and is returned unchanged.
 */
#include "live/steady_light.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "live/motion_detection.h"

namespace live {

image::FramePtr SteadyLight::steady(const image::FramePtr& frame, const PictureSpan& span) {
    gain_ = 1;
    if (!frame || !frame->isPreset() || frame->lumaRowBytes() < image::Frame::kWidth) return frame;
    constexpr int kStep = 4;  // every 4th pixel of every 4th row is plenty for a mean
    constexpr int kTop = MotionDetection::buffY0, kBottom = kTop + MotionDetection::kRows * MotionDetection::buffH;
    const uint8_t* luma = frame->luma();
    std::array<double, 32> now{};
    for (int y = kTop; y < kBottom; y += kStep) {
        const uint8_t* row = luma + static_cast<ptrdiff_t>(y) * frame->lumaRowBytes();
        for (int x = 0; x < image::Frame::kWidth; x += kStep) now[x / MotionDetection::buffW] += row[x];
    }
    if (!started_) {
        mean_ = now;
        started_ = true;
        return frame;
    }
    std::array<double, 32> ratio;
    int n = 0;
    // Only columns wholly inside the span count, with 1e-9 absorbing rounding at its edges; a
    // black column would divide by zero.
    for (int c = 0; c < 32; ++c)
        if (c >= span.left * 32 - 1e-9 && c + 1 <= span.right * 32 + 1e-9 && now[c] > 0) ratio[n++] = mean_[c] / now[c];
    double gain = 1;
    if (n > 0) {
        // The median keeps an object over a minority of columns from setting the gain: ratios 1.1,
        // 0.6, 1.1 give 1.1.
        std::nth_element(ratio.begin(), ratio.begin() + n / 2, ratio.begin() + n);
        gain = ratio[n / 2];
    }
    swing_ = 0.9 * swing_ + 0.1 * std::abs(gain - 1);
    // The running mean follows the light as it comes, so a real change of the light is followed.
    for (int c = 0; c < 32; ++c) mean_[c] = 0.9 * mean_[c] + 0.1 * now[c];
    // Too small a change, or a gain of 2 or more, leaves the frame as it came and gain_ at 1.
    if (!(std::abs(gain - 1) >= kLeaveBelow) || !(gain < 2)) return frame;
    gain_ = gain;

    uint8_t lit[256];
    // Clamped so that bright pixels do not wrap: at gain 1.2, 230 gives 276, stored as 255.
    for (int v = 0; v < 256; ++v) lit[v] = uint8_t(std::clamp(std::lround(v * gain), 0L, 255L));
    const int lumaRow = frame->lumaRowBytes(), chromaRow = frame->chromaRowBytes();
    std::vector<uint8_t> y(frame->luma(), frame->luma() + frame->lumaBytes());
    for (int r = kTop; r < kBottom; ++r)
        for (int x = 0; x < image::Frame::kWidth; ++x) {
            uint8_t& v = y[static_cast<size_t>(r) * lumaRow + x];
            v = lit[v];
        }
    std::vector<uint8_t> uv(frame->chroma(), frame->chroma() + frame->chromaBytes());
    auto steadied = image::Frame::nv12(frame->width(), frame->height(), std::move(y), lumaRow, std::move(uv), chromaRow,
                                       frame->time(), frame->metadata());
    return steadied ? steadied : frame;
}

}  // namespace live
