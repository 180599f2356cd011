#include "platform/capture/zoom.h"

#include "platform/image/pixel_loop.h"
#include "platform/image/plane_pool.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

// Separable, down first: two source rows blended into one (x 256, at most 255 x 256, so 16 bits
// hold it) over the columns the taps use, then that row scaled across. Nothing is rounded between
// the steps, so the result is the same as across first.
QUORVEX_PIXEL_LOOP void blendRows(const uint8_t* a, const uint8_t* b, uint32_t wy, uint16_t* d, size_t span) {
    const uint32_t wy0 = 256 - wy;
    for (size_t i = 0; i < span; ++i) d[i] = static_cast<uint16_t>(a[i] * wy0 + b[i] * wy);
}

// Output sample i blends d[at[i]] and d[at[i] + Ch] with the second one's weight w[i] of 256. At
// the last column both taps are the same sample and w is 0: the second one read is the padding.
template <int Ch>
void acrossPlain(const uint16_t* d, const int32_t* at, const uint32_t* w, uint8_t* out, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const uint32_t lo = d[at[i]], hi = d[at[i] + Ch];
        out[i] = static_cast<uint8_t>((lo * (256 - w[i]) + hi * w[i] + 32768) >> 16);
    }
}

#if defined(__x86_64__)
inline int pair(const uint16_t* p) {
    int v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline long long quad(const uint16_t* p) {
    long long v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The same, eight samples at a time: one load fetches both taps of each sample (of each chroma
// pair for Ch 2), where the compiler's own loop needs two. Plain loads, not the gather
// instruction: on the machines measured it was the slower of the two.
template <int Ch>
__attribute__((target("avx2"))) void acrossAvx2(const uint16_t* d, const int32_t* at, const uint32_t* w,
                                                uint8_t* out, size_t n) {
    const __m256i low16 = _mm256_set1_epi32(0xffff);
    const __m256i half = _mm256_set1_epi32(32768);
    // Byte 0 of each 32-bit lane to the first four bytes of its 128-bit half.
    const __m256i lowBytes = _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 4, 8,
                                              12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m256i halves = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    // Ch 2: a 64-bit gather per chroma pair brings u0 v0 u1 v1; the first taps (u0, v0) and the
    // second ones (u1, v1) go to 32-bit lanes in output order.
    const __m256i firstTaps = _mm256_setr_epi8(0, 1, -1, -1, 2, 3, -1, -1, 8, 9, -1, -1, 10, 11, -1, -1, 0, 1, -1,
                                               -1, 2, 3, -1, -1, 8, 9, -1, -1, 10, 11, -1, -1);
    const __m256i secondTaps = _mm256_setr_epi8(4, 5, -1, -1, 6, 7, -1, -1, 12, 13, -1, -1, 14, 15, -1, -1, 4, 5,
                                                -1, -1, 6, 7, -1, -1, 12, 13, -1, -1, 14, 15, -1, -1);
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256i lo, hi;
        if constexpr (Ch == 1) {
            const int32_t* a = at + i;
            const __m256i both = _mm256_setr_epi32(pair(d + a[0]), pair(d + a[1]), pair(d + a[2]), pair(d + a[3]),
                                                   pair(d + a[4]), pair(d + a[5]), pair(d + a[6]), pair(d + a[7]));
            lo = _mm256_and_si256(both, low16);
            hi = _mm256_srli_epi32(both, 16);
        } else {
            // From the u sample's first tap of each of the four pairs.
            const int32_t* a = at + i;
            const __m256i quads = _mm256_setr_epi64x(quad(d + a[0]), quad(d + a[2]), quad(d + a[4]), quad(d + a[6]));
            lo = _mm256_shuffle_epi8(quads, firstTaps);
            hi = _mm256_shuffle_epi8(quads, secondTaps);
        }
        const __m256i wv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w + i));
        // lo * (256 - w) + hi * w = lo * 256 + (hi - lo) * w, the same integer.
        __m256i sum = _mm256_add_epi32(_mm256_slli_epi32(lo, 8), _mm256_mullo_epi32(_mm256_sub_epi32(hi, lo), wv));
        sum = _mm256_srli_epi32(_mm256_add_epi32(sum, half), 16);
        const __m256i packed = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(sum, lowBytes), halves);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm256_castsi256_si128(packed));
    }
    acrossPlain<Ch>(d, at + i, w + i, out + i, n - i);
}
#endif

template <int Ch>
void across(const uint16_t* d, const int32_t* at, const uint32_t* w, uint8_t* out, size_t n) {
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) return acrossAvx2<Ch>(d, at, w, out, n);
#endif
    acrossPlain<Ch>(d, at, w, out, n);
}

template <int Ch>
void scaleRows(const Plane& src, const std::vector<Tap>& cols, const std::vector<Tap>& rows, uint8_t* dst,
               int dstRowBytes, int dx, int dy) {
    const int first = cols.front().i0 * Ch;
    const size_t span = static_cast<size_t>((cols.back().i1 + 1) * Ch - first);
    const size_t n = cols.size() * Ch;
    // Per output sample: where its first tap lies in the blended row, and the second one's weight.
    std::vector<int32_t> at(n);
    std::vector<uint32_t> w1(n);
    for (size_t i = 0; i < n; ++i) {
        const Tap& c = cols[i / Ch];
        at[i] = c.i0 * Ch + static_cast<int>(i % Ch) - first;
        w1[i] = c.i1 > c.i0 ? c.w : 0;
    }
    // Room for the second tap read past the last column (and a whole chroma pair beyond it).
    std::vector<uint16_t> down(span + 2 * Ch);
    for (size_t j = 0; j < rows.size(); ++j) {
        const Tap& r = rows[j];
        blendRows(src.pixels + static_cast<size_t>(r.i0) * src.rowBytes + first,
                  src.pixels + static_cast<size_t>(r.i1) * src.rowBytes + first, r.w, down.data(), span);
        uint8_t* out = dst + (static_cast<size_t>(dy) + j) * dstRowBytes + static_cast<size_t>(dx) * Ch;
        across<Ch>(down.data(), at.data(), w1.data(), out, n);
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
