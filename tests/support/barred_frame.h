#pragma once
// A textured 1280 x 720 test frame whose picture lies between black bars, as a camera mode
// narrower than 16:9 arrives.
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/image/frame.h"

namespace testframes {

inline constexpr int kFrameW = 1280, kFrameH = 720;

// A textured picture between black bars `leftBar` and `rightBar` pixels wide, its luma times `gain`.
inline image::FramePtr barredFrame(int leftBar, int rightBar, double gain = 1, double time = 0) {
    std::vector<uint8_t> luma(size_t(kFrameW) * kFrameH, 0), chroma(size_t(kFrameW) * kFrameH / 2, 128);
    for (int y = 0; y < kFrameH; ++y)
        for (int x = leftBar; x < kFrameW - rightBar; ++x)
            luma[size_t(y) * kFrameW + x] = uint8_t(std::lround((60 + (x * 7 + y * 13) % 120) * gain));
    return image::Frame::nv12(kFrameW, kFrameH, std::move(luma), kFrameW, std::move(chroma), kFrameW, time);
}

}  // namespace testframes
