#include "kit/picture_span.h"

namespace kit {

namespace {

constexpr int kRowStep = 20;  // rows looked at over the grid's 500

// Whether frame column x is one bar colour over the grid's rows: the luma of (x, first row) and
// the chroma pair of its first chroma row everywhere.
bool barColumn(const image::Frame& frame, int x) {
    constexpr int top = kGridTop, bottom = kGridBottom;
    const uint8_t* luma = frame.luma();
    const uint8_t* chroma = frame.chroma();
    const int ly = frame.lumaRowBytes(), cy = frame.chromaRowBytes(), cx = x & ~1;
    const uint8_t y0 = luma[static_cast<size_t>(top) * ly + x];
    const uint8_t u0 = chroma[static_cast<size_t>(top / 2) * cy + cx], v0 = chroma[static_cast<size_t>(top / 2) * cy + cx + 1];
    for (int y = top; y < bottom; y += kRowStep) {
        if (luma[static_cast<size_t>(y) * ly + x] != y0) return false;
        const uint8_t* uv = chroma + static_cast<size_t>(y / 2) * cy + cx;
        if (uv[0] != u0 || uv[1] != v0) return false;
    }
    return true;
}

// A bar is black: a plain, lit surface at the picture's side is no bar.
constexpr uint8_t kBlackest = 16;

bool blackBar(const image::Frame& frame, int x) {
    return barColumn(frame, x) &&
           frame.luma()[static_cast<size_t>(kGridTop) * frame.lumaRowBytes() + x] <= kBlackest;
}

}  // namespace

PictureSpan pictureSpan(const image::Frame& frame) {
    if (!frame.isPreset() || frame.lumaRowBytes() < image::Frame::kWidth || frame.chromaRowBytes() < image::Frame::kWidth)
        return {};
    constexpr int w = image::Frame::kWidth;
    int left = 0, right = w;
    // Both sides must be bars: the picture lies in the middle.
    if (!blackBar(frame, 0) || !blackBar(frame, w - 1)) return {};
    while (left < w / 2 && blackBar(frame, left)) ++left;
    while (right > w / 2 && blackBar(frame, right - 1)) --right;
    return {double(left) / w, double(right) / w};
}

}  // namespace kit
