#include "platform/capture/zoom.h"

#include "platform/image/pixel_loop.h"
#include "platform/image/plane_pool.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <vector>

namespace capture {
namespace {

constexpr int kW = image::Frame::kWidth;
constexpr int kH = image::Frame::kHeight;

int evenRound(double v) { return std::max(2, 2 * static_cast<int>(std::lround(v / 2))); }

struct Plane {
    const uint8_t* pixels;
    int rowBytes, width, height, channels;  // width and height in samples
};

struct Tap {
    int i0, i1;
    uint32_t w;  // weight of i1, out of 256
};

// Sample positions of a bilinear scale from [start, start + length) onto `count` outputs.
std::vector<Tap> taps(double start, double length, int count, int limit) {
    std::vector<Tap> out(static_cast<size_t>(count));
    const double step = length / count;
    for (int i = 0; i < count; ++i) {
        double f = start + (i + 0.5) * step - 0.5;
        f = std::clamp(f, 0.0, static_cast<double>(limit - 1));
        const int i0 = static_cast<int>(f);
        out[static_cast<size_t>(i)] = {i0, std::min(i0 + 1, limit - 1),
                                       static_cast<uint32_t>(std::lround((f - i0) * 256))};
    }
    return out;
}

// Separable, down first: two source rows blended into one (x 256) over the columns the taps use,
// then that row scaled across; both loops the compiler vectorises (the second with gathers).
// Nothing is rounded between the steps, so the result is the same as across first.
template <int Ch>
QUORVEX_PIXEL_LOOP void scaleRows(const Plane& src, const std::vector<Tap>& cols, const std::vector<Tap>& rows,
                                  uint8_t* dst, int dstRowBytes, int dx, int dy) {
    const int first = cols.front().i0 * Ch;
    const size_t span = static_cast<size_t>((cols.back().i1 + 1) * Ch - first);
    const size_t n = cols.size() * Ch;
    // Per output sample: where its two taps lie in the blended row, and the second one's weight.
    std::vector<int32_t> at0(n), at1(n);
    std::vector<uint32_t> w1(n);
    for (size_t i = 0; i < n; ++i) {
        const Tap& c = cols[i / Ch];
        const int k = static_cast<int>(i % Ch);
        at0[i] = c.i0 * Ch + k - first;
        at1[i] = c.i1 * Ch + k - first;
        w1[i] = c.w;
    }
    std::vector<uint32_t> down(span);
    uint32_t* d = down.data();
    for (size_t j = 0; j < rows.size(); ++j) {
        const Tap& r = rows[j];
        const uint8_t* a = src.pixels + static_cast<size_t>(r.i0) * src.rowBytes + first;
        const uint8_t* b = src.pixels + static_cast<size_t>(r.i1) * src.rowBytes + first;
        const uint32_t wy = r.w, wy0 = 256 - r.w;
        for (size_t i = 0; i < span; ++i) d[i] = a[i] * wy0 + b[i] * wy;
        uint8_t* out = dst + (static_cast<size_t>(dy) + j) * dstRowBytes + static_cast<size_t>(dx) * Ch;
        for (size_t i = 0; i < n; ++i)
            out[i] = static_cast<uint8_t>((d[at0[i]] * (256 - w1[i]) + d[at1[i]] * w1[i] + 32768) >> 16);
    }
}

// Everything of a plane of `rows` rows of `rowBytes` outside the picture's rectangle (in bytes
// across, rows down) set to `value`.
void paintBars(uint8_t* plane, int rowBytes, int rows, int x, int y, int width, int height, uint8_t value) {
    std::memset(plane, value, static_cast<size_t>(y) * rowBytes);
    for (int j = y; j < y + height; ++j) {
        uint8_t* row = plane + static_cast<size_t>(j) * rowBytes;
        std::memset(row, value, static_cast<size_t>(x));
        std::memset(row + x + width, value, static_cast<size_t>(rowBytes - x - width));
    }
    std::memset(plane + static_cast<size_t>(y + height) * rowBytes, value,
                static_cast<size_t>(rows - y - height) * rowBytes);
}

void resample(const Plane& src, double sx, double sy, double sw, double sh, uint8_t* dst, int dstRowBytes,
              int dx, int dy, int dw, int dh) {
    const int ch = src.channels;
    const bool copy = sw == dw && sh == dh && sx == std::floor(sx) && sy == std::floor(sy);
    if (copy) {
        for (int j = 0; j < dh; ++j)
            std::memcpy(dst + static_cast<size_t>(dy + j) * dstRowBytes + static_cast<size_t>(dx) * ch,
                        src.pixels + static_cast<size_t>(sy + j) * src.rowBytes + static_cast<size_t>(sx) * ch,
                        static_cast<size_t>(dw) * ch);
        return;
    }
    const auto cols = taps(sx, sw, dw, src.width);
    const auto rows = taps(sy, sh, dh, src.height);
    if (ch == 1) scaleRows<1>(src, cols, rows, dst, dstRowBytes, dx, dy);
    else scaleRows<2>(src, cols, rows, dst, dstRowBytes, dx, dy);
}

}  // namespace

ZoomGeometry zoomGeometry(int sourceWidth, int sourceHeight, double zoom) {
    if (!(zoom > 1)) zoom = 1;  // also NaN
    ZoomGeometry g;
    // The place from the whole source, so rounding at one zoom cannot move the bars by a column.
    const double scale = std::min(static_cast<double>(kW) / sourceWidth, static_cast<double>(kH) / sourceHeight);
    g.destWidth = std::min(kW, evenRound(sourceWidth * scale));
    g.destHeight = std::min(kH, evenRound(sourceHeight * scale));
    g.destX = ((kW - g.destWidth) / 2) & ~1;
    g.destY = ((kH - g.destHeight) / 2) & ~1;
    g.sourceWidth = sourceWidth / zoom;
    g.sourceHeight = sourceHeight / zoom;
    g.sourceX = (sourceWidth - g.sourceWidth) / 2;
    g.sourceY = (sourceHeight - g.sourceHeight) / 2;
    return g;
}

double presetViewAngle(double viewAngle, int sourceWidth, int sourceHeight) {
    if (sourceWidth <= 0 || sourceHeight <= 0 || !(viewAngle > 0)) return viewAngle;
    const int pictureWidth = zoomGeometry(sourceWidth, sourceHeight, 1).destWidth;
    if (pictureWidth >= kW) return viewAngle;  // no bars at the sides
    const double halfTangent = std::tan(viewAngle * std::numbers::pi / 360) * kW / pictureWidth;
    return std::atan(halfTangent) * 360 / std::numbers::pi;
}

image::FramePtr zoomToPreset(const image::FramePtr& frame, double zoom) {
    if (!frame || !frame->hasPixels()) return frame;
    if (frame->isPreset() && !(zoom > 1)) return frame;
    const ZoomGeometry g = zoomGeometry(frame->width(), frame->height(), zoom);
    // Reused planes hold an older picture: the bars are painted each time.
    static image::PlanePool planes(8);
    auto luma = planes.take(static_cast<size_t>(kW) * kH), chroma = planes.take(static_cast<size_t>(kW) * (kH / 2));
    paintBars(luma->data(), kW, kH, g.destX, g.destY, g.destWidth, g.destHeight, 0);  // full-range black
    paintBars(chroma->data(), kW, kH / 2, g.destX, g.destY / 2, g.destWidth, g.destHeight / 2, 128);
    resample({frame->luma(), frame->lumaRowBytes(), frame->width(), frame->height(), 1}, g.sourceX, g.sourceY,
             g.sourceWidth, g.sourceHeight, luma->data(), kW, g.destX, g.destY, g.destWidth, g.destHeight);
    resample({frame->chroma(), frame->chromaRowBytes(), frame->chromaWidth(), frame->chromaHeight(), 2}, g.sourceX / 2,
             g.sourceY / 2, g.sourceWidth / 2, g.sourceHeight / 2, chroma->data(), kW, g.destX / 2, g.destY / 2,
             g.destWidth / 2, g.destHeight / 2);
    return image::Frame::nv12(kW, kH, std::move(luma), kW, std::move(chroma), kW, frame->time(), frame->metadata());
}

}  // namespace capture
