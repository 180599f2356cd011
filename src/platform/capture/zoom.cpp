#include "platform/capture/zoom.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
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
    for (int j = 0; j < dh; ++j) {
        const Tap& r = rows[static_cast<size_t>(j)];
        const uint8_t* a = src.pixels + static_cast<size_t>(r.i0) * src.rowBytes;
        const uint8_t* b = src.pixels + static_cast<size_t>(r.i1) * src.rowBytes;
        uint8_t* out = dst + static_cast<size_t>(dy + j) * dstRowBytes + static_cast<size_t>(dx) * ch;
        for (int i = 0; i < dw; ++i) {
            const Tap& c = cols[static_cast<size_t>(i)];
            for (int k = 0; k < ch; ++k) {
                const uint32_t top = a[c.i0 * ch + k] * (256 - c.w) + a[c.i1 * ch + k] * c.w;
                const uint32_t bottom = b[c.i0 * ch + k] * (256 - c.w) + b[c.i1 * ch + k] * c.w;
                out[i * ch + k] = static_cast<uint8_t>((top * (256 - r.w) + bottom * r.w + 32768) >> 16);
            }
        }
    }
}

}  // namespace

ZoomGeometry zoomGeometry(int sourceWidth, int sourceHeight, double zoom) {
    if (!(zoom > 1)) zoom = 1;  // also NaN
    ZoomGeometry g;
    g.sourceWidth = sourceWidth / zoom;
    g.sourceHeight = sourceHeight / zoom;
    g.sourceX = (sourceWidth - g.sourceWidth) / 2;
    g.sourceY = (sourceHeight - g.sourceHeight) / 2;
    const double scale = std::min(kW / g.sourceWidth, kH / g.sourceHeight);
    g.destWidth = std::min(kW, evenRound(g.sourceWidth * scale));
    g.destHeight = std::min(kH, evenRound(g.sourceHeight * scale));
    g.destX = ((kW - g.destWidth) / 2) & ~1;
    g.destY = ((kH - g.destHeight) / 2) & ~1;
    return g;
}

image::FramePtr zoomToPreset(const image::FramePtr& frame, double zoom) {
    if (!frame || !frame->hasPixels()) return frame;
    if (frame->isPreset() && !(zoom > 1)) return frame;
    const ZoomGeometry g = zoomGeometry(frame->width(), frame->height(), zoom);
    std::vector<uint8_t> luma(static_cast<size_t>(kW) * kH, 0);  // full-range black
    std::vector<uint8_t> chroma(static_cast<size_t>(kW) * (kH / 2), 128);
    resample({frame->luma(), frame->lumaRowBytes(), frame->width(), frame->height(), 1}, g.sourceX, g.sourceY,
             g.sourceWidth, g.sourceHeight, luma.data(), kW, g.destX, g.destY, g.destWidth, g.destHeight);
    resample({frame->chroma(), frame->chromaRowBytes(), frame->width() / 2, frame->height() / 2, 2}, g.sourceX / 2,
             g.sourceY / 2, g.sourceWidth / 2, g.sourceHeight / 2, chroma.data(), kW, g.destX / 2, g.destY / 2,
             g.destWidth / 2, g.destHeight / 2);
    return image::Frame::nv12(kW, kH, std::move(luma), kW, std::move(chroma), kW, frame->time(), frame->metadata());
}

}  // namespace capture
