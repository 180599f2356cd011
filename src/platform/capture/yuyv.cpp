/*
 * Repacks interleaved YUYV rows into separate luma and chroma planes, two rows at a time,
 * stretching the values to full range through lookup tables. The tables are built on first use and
 * then shared by later calls.
 */
#include "platform/capture/yuyv.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace capture {
namespace {

// Video range (luma 16..235, chroma 16..240 around 128) stretched to 0..255.
struct RangeTables {
    // Luma 16 maps to 0 and 235 to 255; values beyond are clamped. Chroma 240 comes to 255.5,
    // rounds to 256 and needs the clamp to fit a byte, while 128 stays neutral.
    std::array<uint8_t, 256> luma{}, chroma{};
    RangeTables() {
        for (int v = 0; v < 256; ++v) {
            luma[v] = static_cast<uint8_t>(std::clamp(std::lround((v - 16) * 255.0 / 219.0), 0L, 255L));
            chroma[v] = static_cast<uint8_t>(std::clamp(std::lround((v - 128) * 255.0 / 224.0 + 128), 0L, 255L));
        }
    }
};

const RangeTables& tables() {
    static const RangeTables t;
    return t;
}

}  // namespace

image::FramePtr yuyvToNv12(const uint8_t* data, size_t size, int width, int height, int rowBytes, double time,
                           image::FrameMetadata metadata, std::string* error) {
    // The loops step by two rows and two pixels, so odd sizes would run past the planes.
    if (width <= 0 || height <= 0 || width % 2 || height % 2 || rowBytes < 2 * width ||
        size < static_cast<size_t>(rowBytes) * height) {
        if (error) *error = "a YUYV picture of " + std::to_string(width) + "x" + std::to_string(height) +
                            " does not fit its " + std::to_string(size) + " bytes";
        return nullptr;
    }
    const auto& t = tables();
    std::vector<uint8_t> luma(static_cast<size_t>(width) * height);
    std::vector<uint8_t> chroma(static_cast<size_t>(width) * (height / 2));
    for (int y = 0; y < height; y += 2) {
        const uint8_t* a = data + static_cast<size_t>(y) * rowBytes;
        const uint8_t* b = a + rowBytes;
        uint8_t* la = luma.data() + static_cast<size_t>(y) * width;
        uint8_t* lb = la + width;
        uint8_t* c = chroma.data() + static_cast<size_t>(y / 2) * width;
        for (int x = 0; x < width; x += 2) {
            const uint8_t* pa = a + 2 * x;
            const uint8_t* pb = b + 2 * x;
            la[x] = t.luma[pa[0]];
            la[x + 1] = t.luma[pa[2]];
            lb[x] = t.luma[pb[0]];
            lb[x + 1] = t.luma[pb[2]];
            // Adding 1 rounds halves up: 100 and 101 give 101. The mean is taken before the table,
            // so each result needs one lookup.
            c[x] = t.chroma[(pa[1] + pb[1] + 1) / 2];
            c[x + 1] = t.chroma[(pa[3] + pb[3] + 1) / 2];
        }
    }
    return image::Frame::nv12(width, height, std::move(luma), width, std::move(chroma), width, time, metadata);
}

}  // namespace capture
