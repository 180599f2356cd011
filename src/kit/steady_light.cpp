#include "kit/steady_light.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "kit/block_similarity.h"

namespace kit {

namespace {
// The fixed pattern of rounding offsets: a 4 x 4 ordered pattern of 16 steps, each step once in every
// 4 x 4 square, so every block of the grid (40 x 100 pixels) holds each step equally often. The steps
// spread evenly over one bin of the detector's histograms.
constexpr int kDitherSteps = 16;
constexpr int kDitherOrder[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
constexpr double kDitherSpan = double(kit::kFullBins) / kit::kFoldedBins;  // levels of a bin

double ditherOffset(int step) { return (step + 0.5) * kDitherSpan / kDitherSteps - kDitherSpan / 2; }
}  // namespace

image::FramePtr SteadyLight::steady(const image::FramePtr& frame, const kit::PictureSpan& span) {
    gain_ = 1;
    if (!frame || !frame->isPreset() || frame->lumaRowBytes() < image::Frame::kWidth) return frame;
    constexpr int kStep = 4;  // every 4th pixel of every 4th row is plenty for a mean
    constexpr int kColumnW = image::Frame::kWidth / kColumns;
    const int top = std::max(0, top_), bottom = std::min(frame->height(), bottom_);
    const uint8_t* luma = frame->luma();
    std::array<double, kColumns> now{};
    for (int y = top; y < bottom; y += kStep) {
        const uint8_t* row = luma + static_cast<ptrdiff_t>(y) * frame->lumaRowBytes();
        for (int x = 0; x < image::Frame::kWidth; x += kStep) now[x / kColumnW] += row[x];
    }
    if (!started_) {
        mean_ = now;
        started_ = true;
        return frame;
    }
    std::array<double, kColumns> ratio;
    int n = 0;
    for (int c = 0; c < kColumns; ++c)
        if (c >= span.left * kColumns - 1e-9 && c + 1 <= span.right * kColumns + 1e-9 && now[c] > 0) ratio[n++] = mean_[c] / now[c];
    double gain = 1;
    if (n > 0) {
        std::nth_element(ratio.begin(), ratio.begin() + n / 2, ratio.begin() + n);
        gain = ratio[n / 2];
    }
    swing_ = 0.9 * swing_ + 0.1 * std::abs(gain - 1);
    // The running mean follows the light as it comes, so a real change of the light is followed.
    for (int c = 0; c < kColumns; ++c) mean_[c] = 0.9 * mean_[c] + 0.1 * now[c];
    if (!(gain < 2)) gain = 1;
    const bool flickering = flickers();
    if (!flickering && !(std::abs(gain - 1) >= kLeaveBelow)) return frame;
    gain_ = gain;

    // While the light flickers every frame, however small its swing, goes through the same offsets,
    // so a plain surface fills a bin's width and a level of error in the gain moves a quarter of it.
    const int patterns = flickering ? kDitherSteps : 1;
    uint8_t lit[kDitherSteps][256];
    for (int k = 0; k < patterns; ++k) {
        const double offset = flickering ? ditherOffset(k) : 0;
        for (int v = 0; v < 256; ++v)
            lit[k][v] = uint8_t(std::clamp(long(std::floor(v * gain + 0.5 + offset)), 0L, 255L));
    }
    const int lumaRow = frame->lumaRowBytes(), chromaRow = frame->chromaRowBytes();
    std::vector<uint8_t> y(frame->luma(), frame->luma() + frame->lumaBytes());
    for (int r = top; r < bottom; ++r) {
        uint8_t* row = &y[static_cast<size_t>(r) * lumaRow];
        for (int x = 0; x < image::Frame::kWidth; ++x) row[x] = lit[flickering ? kDitherOrder[r & 3][x & 3] : 0][row[x]];
    }
    std::vector<uint8_t> uv(frame->chroma(), frame->chroma() + frame->chromaBytes());
    auto steadied = image::Frame::nv12(frame->width(), frame->height(), std::move(y), lumaRow, std::move(uv), chromaRow,
                                       frame->time(), frame->metadata());
    return steadied ? steadied : frame;
}

}  // namespace kit
