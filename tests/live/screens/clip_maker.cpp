/*
 * Draws test movies frame by frame: a fixed noise background, over it a checkered block for each
 * crossing, placed from the frame's time and the speed in metres. pixelsPerSecond holds the camera
 * geometry, and writeClip uses it too, so a test that computes times with it agrees with the
 * picture. Frames go to the writer in time order, and finish comes last.
 */
#include "clip_maker.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/image/frame.h"
#include "platform/media/movie_writer.h"

namespace livetest {

namespace {

constexpr int kFullWidth = image::Frame::kWidth;

// A hash of position and seed, not a random generator: the same cell gets the same value in each
// frame and each run, so the background stands still. Unsigned overflow wraps by definition.
uint8_t noise(uint32_t x, uint32_t y, uint32_t seed) {
    uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return uint8_t((h ^ (h >> 16)) & 255);
}

}  // namespace

double pixelsPerSecond(const ClipSpec& spec, double metresPerSecond) {
    // Dividing by 360 halves the angle and turns it into radians. At 20 m and 60 degrees the frame
    // is 23.09 m wide, so 1 m/s is about 55.4 pixels per second.
    const double frameWidthMetres = 2 * spec.distance * std::tan(spec.viewAngle * M_PI / 360);
    return metresPerSecond * kFullWidth / frameWidthMetres;
}

bool writeClip(const std::string& path, const ClipSpec& spec, std::string* error) {
    media::MovieWriter::Options options;
    options.frameRate = spec.rate;
    options.codec = spec.mjpeg ? media::MovieWriter::Codec::mjpeg : media::MovieWriter::Codec::automatic;
    options.quality = 75;
    options.width = spec.width;
    options.height = spec.height;
    const int kW = spec.width, kH = spec.height;
    const double scale = double(kW) / kFullWidth;  // clip pixels per full-frame pixel
    // The block's top 60 full-frame pixels above the centre line, so every shape films the same path.
    const int kBlockWidth = int(120 * scale) & ~1, kBlockTop = (kH / 2 - int(60 * scale)) & ~1,
              kBlockHeight = int(200 * scale) & ~1;
    // The minimum keeps the divisor above zero in small clips: 320 pixels wide gives 1, raised to
    // 2.
    const int cell = std::max(2, int(4 * scale));
    auto writer = media::MovieWriter::create(path, options, error);
    if (!writer) return false;

    // NV12 layout: U and V alternate in rows of full width, with half as many rows.
    std::vector<uint8_t> backLuma(size_t(kW) * kH), backChroma(size_t(kW) * kH / 2);
    // Background brightness stays within 70 to 133, between the block's 25 and 235.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) backLuma[size_t(y) * kW + x] = uint8_t(70 + noise(x / cell, y / cell, 1) / 4);
    for (int y = 0; y < kH / 2; ++y)
        for (int x = 0; x < kW; x += 2) {
            backChroma[size_t(y) * kW + x] = uint8_t(118 + noise(x / (2 * cell), y / cell, 2) / 16);
            backChroma[size_t(y) * kW + x + 1] = uint8_t(122 + noise(x / (2 * cell), y / cell, 3) / 16);
        }

    const int frames = int(std::lround(spec.duration * spec.rate));
    for (int i = 0; i < frames; ++i) {
        const double t = i / spec.rate;
        // Fresh copies, so the block leaves no trail.
        std::vector<uint8_t> luma = backLuma, chroma = backChroma;
        for (const Crossing& c : spec.crossings) {
            const double px = pixelsPerSecond(spec, std::fabs(c.speed)) * scale;
            const double travelled = (t - c.start) * px;
            // The block's left edge: from off the entry edge across to off the far edge.
            const double left = c.speed >= 0 ? -kBlockWidth + travelled : kW - travelled;
            // Clipped to the frame. Before the start and after the exit x0 is not below x1, and
            // nothing is drawn.
            const int x0 = std::max(0, int(std::lround(left))), x1 = std::min(kW, int(std::lround(left)) + kBlockWidth);
            for (int y = kBlockTop; y < kBlockTop + kBlockHeight; ++y)
                for (int x = x0; x < x1; ++x) {
                    // Counted from the block's own edge, so its pattern travels with it.
                    const int u = x - int(std::lround(left));
                    const int square = std::max(2, int(12 * scale));
                    luma[size_t(y) * kW + x] = uint8_t(((u / square + y / square) % 2) ? 235 : 25);
                    uint8_t* uv = &chroma[size_t(y / 2) * kW + (x & ~1)];
                    uv[0] = 80;
                    uv[1] = 190;
                }
        }
        auto frame = image::Frame::nv12(kW, kH, std::move(luma), kW, std::move(chroma), kW, t);
        if (!writer->append(*frame, error)) return false;
    }
    return writer->finish(error);
}

}  // namespace livetest
