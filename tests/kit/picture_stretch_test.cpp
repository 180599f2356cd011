// Where the picture lies between black bars, and the picture spread over the frame's width for a
// motion grid.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kit/picture_span.h"
#include "kit/picture_stretch.h"
#include "support/barred_frame.h"

namespace kit {
namespace {

using testframes::barredFrame;
using testframes::kFrameH;
using testframes::kFrameW;

TEST(PictureSpanTest, BarsAtBothSidesBoundThePicture) {
    struct Case {
        const char* name;
        int left, right;
        PictureSpan span;
    } cases[] = {
        {"16:9 fills the frame", 0, 0, {0, 1}},
        {"4:3 between bars", 160, 160, {0.125, 0.875}},
        {"9:16 upright", 438, 438, {438.0 / kFrameW, 842.0 / kFrameW}},
        {"a dark side alone is no bar", 200, 0, {0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pictureSpan(*barredFrame(c.left, c.right)), c.span);
    }
    // A plain lit frame is no picture between bars.
    std::vector<uint8_t> grey(size_t(kFrameW) * kFrameH, 100), chroma(size_t(kFrameW) * kFrameH / 2, 128);
    EXPECT_EQ(pictureSpan(*image::Frame::nv12(kFrameW, kFrameH, grey, kFrameW, chroma, kFrameW, 0)), (PictureSpan{0, 1}));
    EXPECT_EQ(pictureSpan(*image::Frame::withoutPixels(0)), (PictureSpan{0, 1}));
}

// A picture between bars whose luma and Cb rise with the place across it: spread over the frame,
// each column of the motion grid's rows shows the picture's pixel under it, and no bar shows.
TEST(PictureStretchTest, ThePictureFillsTheFrameOnTheGridsRows) {
    struct Case {
        const char* name;
        int left, right;  // bars, pixels
    } cases[] = {
        {"4:3", 160, 160},
        {"3:2", 100, 100},
        {"9:16 upright", 438, 438},
        {"bars of odd widths", 437, 439},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int width = kFrameW - c.left - c.right;
        // Level 20 at the picture's left edge to 220 at its right; black bars.
        const auto level = [&](double across) { return 20 + 200 * across; };
        std::vector<uint8_t> luma(size_t(kFrameW) * kFrameH, 0), chroma(size_t(kFrameW) * kFrameH / 2, 128);
        for (int y = 0; y < kFrameH; ++y)
            for (int x = c.left; x < kFrameW - c.right; ++x) {
                const double across = (x - c.left + 0.5) / width;
                luma[size_t(y) * kFrameW + x] = uint8_t(std::lround(level(across)));
                if (y % 2 == 0) chroma[size_t(y / 2) * kFrameW + (x & ~1)] = uint8_t(std::lround(level(across)));
            }
        const auto frame = image::Frame::nv12(kFrameW, kFrameH, std::move(luma), kFrameW, std::move(chroma), kFrameW, 0.5);
        const PictureSpan span = pictureSpan(*frame);
        PictureStretch stretch;
        const auto out = stretch.stretched(frame, span);
        ASSERT_TRUE(out && out->isPreset());
        EXPECT_EQ(out->time(), 0.5);
        // A pixel of the picture spans kFrameW / width columns: each column is within one of them
        // (and a level's rounding) of the place it stands for.
        const double step = 200.0 / width + 0.5;
        for (int y = 110; y < 610; y += 33) {
            for (int x = 0; x < kFrameW; ++x) {
                const double want = level((x + 0.5) / kFrameW);
                ASSERT_NEAR(out->luma()[size_t(y) * kFrameW + x], want, step) << "column " << x << ", row " << y;
            }
            // A Cb,Cr pair covers two columns (and two of the picture's pixels at each place).
            for (int x = 0; x < kFrameW; x += 2) {
                const double want = level((x + 1.0) / kFrameW);
                ASSERT_NEAR(out->chroma()[size_t(y / 2) * kFrameW + x], want, 2 * step) << "pair " << x / 2;
            }
        }
    }
    // A picture that fills the frame is the frame itself.
    const auto wide = barredFrame(0, 0);
    EXPECT_EQ(PictureStretch().stretched(wide, pictureSpan(*wide)), wide);
}

}  // namespace
}  // namespace kit
