/*
 * Renders a synthetic movie of one marked object moving over a fixed textured background. For each
 * frame the clip's xAt gives the object's centre at that time, coverage blends the object into a
 * copy of the background, and the writer appends the result with its timestamp. Failure to create,
 * append or finish returns false, with the error string handed to the writer.
 */
#include "speed_clip.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/image/frame.h"
#include "platform/media/movie_writer.h"

namespace videotest {
namespace {

constexpr int kW = 1280, kH = 720;

// A hash of the coordinates, not a random generator, so each run gives the same texture; the
// unsigned products are meant to wrap.
uint8_t noise(uint32_t x, uint32_t y) {
    uint32_t h = x * 374761393u + y * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return uint8_t((h ^ (h >> 16)) & 255);
}

// How much of pixel (x, y) the object covers, 0..1, with soft edges so that sub-pixel motion shows.
double coverage(const SpeedClip& clip, double cx, int x, int y) {
    // Measured from pixel centres. For a disc of size 20, coverage is 1 up to distance 9.5, 0.5 at
    // 10 and 0 from 10.5.
    const double dx = x + 0.5 - cx, dy = y + 0.5 - clip.y, half = clip.size / 2.0;
    if (clip.shape == Shape::disc) return std::clamp(half + 0.5 - std::hypot(dx, dy), 0.0, 1.0);
    return std::clamp(half + 0.5 - std::abs(dx), 0.0, 1.0) * std::clamp(half + 0.5 - std::abs(dy), 0.0, 1.0);
}

}  // namespace

bool writeSpeedClip(const std::string& path, const SpeedClip& clip, std::string* error) {
    media::MovieWriter::Options options;
    options.frameRate = clip.rate;
    options.codec = clip.h264 ? media::MovieWriter::Codec::automatic : media::MovieWriter::Codec::mjpeg;
    options.quality = 85;
    auto writer = media::MovieWriter::create(path, options, error);
    if (!writer) return false;

    std::vector<uint8_t> backLuma(size_t(kW) * kH), backChroma(size_t(kW) * kH / 2, 128);
    // Blocks of 8 by 8 pixels share one value, between 80 and 111, well below the object's 225.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) backLuma[size_t(y) * kW + x] = uint8_t(80 + noise(x / 8, y / 8) / 8);

    const int frames = int(std::lround(clip.seconds * clip.rate));
    const int reach = clip.size / 2 + 2;
    for (int i = 0; i < frames; ++i) {
        const double t = i / clip.rate, cx = clip.xAt(t);
        // Starting from a fresh copy keeps the object from leaving a trail.
        std::vector<uint8_t> luma = backLuma, chroma = backChroma;
        // Clamping to the frame leaves an empty range when the object is wholly outside, so only
        // background is written.
        const int x0 = std::max(0, int(cx) - reach), x1 = std::min(kW, int(cx) + reach + 1);
        const int y0 = std::max(0, int(clip.y) - reach), y1 = std::min(kH, int(clip.y) + reach + 1);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const double a = coverage(clip, cx, x, y);
                if (a <= 0) continue;
                // A bright object with a dark cross on it, moving with it, for the trackers to hold on to.
                const double u = x + 0.5 - cx, v = y + 0.5 - clip.y;
                const bool mark = std::abs(u) < clip.size / 10.0 || std::abs(v) < clip.size / 10.0;
                const double object = mark ? 40 : 225;
                uint8_t& l = luma[size_t(y) * kW + x];
                l = uint8_t(std::lround(l * (1 - a) + object * a));
                if (a > 0.5) {
                    // Each 2 by 2 block shares one chroma pair: pixel (5, 3) writes bytes 4 and 5
                    // of chroma row 1.
                    uint8_t* uv = &chroma[size_t(y / 2) * kW + (x & ~1)];
                    uv[0] = 70;
                    uv[1] = 190;
                }
            }
        auto frame = image::Frame::nv12(kW, kH, std::move(luma), kW, std::move(chroma), kW, t);
        if (!writer->append(*frame, error)) return false;
    }
    return writer->finish(error);
}

}  // namespace videotest
