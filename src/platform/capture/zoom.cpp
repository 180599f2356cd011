#include "platform/capture/zoom.h"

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

// Separable: each source row needed is scaled across once (kept for the next output row), then
// two such rows are blended down, a loop the compiler vectorises.
template <int Ch>
void scaleRows(const Plane& src, const std::vector<Tap>& cols, const std::vector<Tap>& rows, uint8_t* dst,
               int dstRowBytes, int dx, int dy) {
    const size_t n = cols.size() * Ch;
    std::vector<uint16_t> lineA(n), lineB(n);  // source rows scaled across, x 256
    int rowA = -1, rowB = -1;
    auto across = [&](int row, std::vector<uint16_t>& line) {
        const uint8_t* s = src.pixels + static_cast<size_t>(row) * src.rowBytes;
        for (size_t i = 0; i < cols.size(); ++i) {
            const Tap& c = cols[i];
            for (int k = 0; k < Ch; ++k)
                line[i * Ch + k] = static_cast<uint16_t>(s[c.i0 * Ch + k] * (256 - c.w) + s[c.i1 * Ch + k] * c.w);
        }
    };
    for (size_t j = 0; j < rows.size(); ++j) {
        const Tap& r = rows[j];
        if (r.i0 == rowB) {  // moving down: the lower row becomes the upper one
            std::swap(lineA, lineB);
            std::swap(rowA, rowB);
        }
        if (r.i0 != rowA) across(rowA = r.i0, lineA);
        if (r.i1 != rowB) across(rowB = r.i1, lineB);
        uint8_t* out = dst + (static_cast<size_t>(dy) + j) * dstRowBytes + static_cast<size_t>(dx) * Ch;
        const uint32_t wy = r.w, wy0 = 256 - r.w;
        for (size_t i = 0; i < n; ++i)
            out[i] = static_cast<uint8_t>((lineA[i] * wy0 + lineB[i] * wy + 32768) >> 16);
    }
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
    std::vector<uint8_t> luma(static_cast<size_t>(kW) * kH, 0);  // full-range black
    std::vector<uint8_t> chroma(static_cast<size_t>(kW) * (kH / 2), 128);
    resample({frame->luma(), frame->lumaRowBytes(), frame->width(), frame->height(), 1}, g.sourceX, g.sourceY,
             g.sourceWidth, g.sourceHeight, luma.data(), kW, g.destX, g.destY, g.destWidth, g.destHeight);
    resample({frame->chroma(), frame->chromaRowBytes(), frame->chromaWidth(), frame->chromaHeight(), 2}, g.sourceX / 2,
             g.sourceY / 2, g.sourceWidth / 2, g.sourceHeight / 2, chroma.data(), kW, g.destX / 2, g.destY / 2,
             g.destWidth / 2, g.destHeight / 2);
    return image::Frame::nv12(kW, kH, std::move(luma), kW, std::move(chroma), kW, frame->time(), frame->metadata());
}

}  // namespace capture
