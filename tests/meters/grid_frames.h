#pragma once
// Synthetic camera frames for the Duroz I tests: a grey scene with light bars across the grid's
// rows, each frame its own NV12 planes with a chosen row length; the scene can lie between black
// bars, as a 4:3 picture arrives.
#include <algorithm>
#include <vector>

#include "platform/image/frame.h"

namespace meterstest {

// A bar from x0 (inclusive) to x1 (exclusive), over the grid's rows 110 to 609.
struct Bar {
    int x0, x1;
};

// `blackBar` pixels at each side are black and show no light bar.
inline image::FramePtr gridFrame(double time, const std::vector<Bar>& bars = {}, int width = 1280, int height = 720,
                                 int padding = 0, int blackBar = 0) {
    const int row = width + padding;
    std::vector<uint8_t> luma(size_t(row) * height, 100);
    std::vector<uint8_t> chroma(size_t(row) * (height / 2), 128);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (x < blackBar || x >= width - blackBar) luma[size_t(y) * row + x] = 0;
    for (const Bar& b : bars)
        for (int y = 110; y < std::min(height, 610); ++y)
            for (int x = std::max(blackBar, b.x0); x < std::min(width - blackBar, b.x1); ++x) {
                luma[size_t(y) * row + x] = 220;
                uint8_t* uv = &chroma[size_t(y / 2) * row + (x & ~1)];
                uv[0] = 90;
                uv[1] = 160;
            }
    return image::Frame::nv12(width, height, std::move(luma), row, std::move(chroma), row, time);
}

}  // namespace meterstest
