#pragma once
// Synthetic 1280 x 720 NV12 frames for the live tests: a flat grey scene with bright boxes.
#include <vector>

#include "platform/image/frame.h"

namespace livetest {

// A box in frame pixels, top-left origin; x1 and y1 exclusive.
struct PixelBox {
    int x0, y0, x1, y1;
};

inline image::FramePtr sceneFrame(double time, const std::vector<PixelBox>& boxes = {}, int width = 1280,
                                  int height = 720, int padding = 0) {
    const int lumaRow = width + padding, chromaRow = width + padding;
    std::vector<uint8_t> luma(static_cast<size_t>(lumaRow) * height, 100);
    std::vector<uint8_t> chroma(static_cast<size_t>(chromaRow) * (height / 2), 128);
    for (const PixelBox& b : boxes) {
        for (int y = std::max(0, b.y0); y < std::min(height, b.y1); ++y)
            for (int x = std::max(0, b.x0); x < std::min(width, b.x1); ++x) {
                luma[static_cast<size_t>(y) * lumaRow + x] = 220;
                uint8_t* uv = &chroma[static_cast<size_t>(y / 2) * chromaRow + (x & ~1)];
                uv[0] = 90;
                uv[1] = 160;
            }
    }
    return image::Frame::nv12(width, height, std::move(luma), lumaRow, std::move(chroma), chromaRow, time);
}

// The box covering grid columns c0..c1 and block rows r0..r1 of the motion grid.
inline PixelBox gridBox(int c0, int c1, int r0, int r1) {
    return {40 * c0, 110 + 100 * r0, 40 * (c1 + 1), 110 + 100 * (r1 + 1)};
}

}  // namespace livetest
