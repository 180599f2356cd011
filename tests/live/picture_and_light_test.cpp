// Where the picture lies between black bars, the picture spread over the frame's width for the
// motion detector, and a flickering light divided out of the frames the detector compares.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "kit/steady_light.h"
#include "live/motion_detection.h"
#include "live/picture_span.h"
#include "live/picture_stretch.h"

namespace {

using namespace live;
using kit::SteadyLight;

// The light measured over the motion grid's rows, as the tracker does it.
SteadyLight gridLight() {
    return SteadyLight(MotionDetection::buffY0, MotionDetection::buffY0 + MotionDetection::kRows * MotionDetection::buffH);
}

constexpr int kFrameW = 1280, kFrameH = 720;

// A textured picture between black bars `bar` pixels wide at each side, its luma times `gain`.
image::FramePtr barredFrame(int leftBar, int rightBar, double gain = 1, double time = 0) {
    std::vector<uint8_t> luma(size_t(kFrameW) * kFrameH, 0), chroma(size_t(kFrameW) * kFrameH / 2, 128);
    for (int y = 0; y < kFrameH; ++y)
        for (int x = leftBar; x < kFrameW - rightBar; ++x)
            luma[size_t(y) * kFrameW + x] = uint8_t(std::lround((60 + (x * 7 + y * 13) % 120) * gain));
    return image::Frame::nv12(kFrameW, kFrameH, std::move(luma), kFrameW, std::move(chroma), kFrameW, time);
}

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

TEST(SteadyLightTest, AFlickeringLightIsDividedOutAndASteadyOnePassesUnchanged) {
    SteadyLight light = gridLight();
    // A steady light: the same frames come back as they are.
    for (int i = 0; i < 5; ++i) {
        auto frame = barredFrame(0, 0, 1, i / 30.0);
        EXPECT_EQ(light.steady(frame), frame);
    }
    EXPECT_FALSE(light.flickers());
    // The light swings by 6 %: each frame comes back within a bin of the detector (4 levels) of the
    // steady picture.
    const auto steadyPicture = barredFrame(0, 0);
    for (int i = 0; i < 30; ++i) {
        const double gain = 1 + 0.06 * std::sin(2 * M_PI * 100 * i / 30.0);
        auto out = light.steady(barredFrame(0, 0, gain, (5 + i) / 30.0));
        if (i < 10) continue;  // the running mean settles on the light's mean
        int worst = 0;
        for (int y = 110; y < 610; y += 7)
            for (int x = 0; x < kFrameW; x += 5)
                worst = std::max(worst, std::abs(int(out->luma()[size_t(y) * kFrameW + x]) -
                                                 int(steadyPicture->luma()[size_t(y) * kFrameW + x])));
        EXPECT_LE(worst, 4) << "frame " << i << ", gain " << gain;
    }
    EXPECT_TRUE(light.flickers());
}

// A plain post one grid column wide (40 px from pixel `left`) of luma `post` on the textured
// picture, all lit by `gain` and rounded as a camera would.
image::FramePtr postFrame(int left, int post, double gain, double time) {
    uint8_t lit[256];
    for (int v = 0; v < 256; ++v) lit[v] = uint8_t(std::min(255L, std::lround(v * gain)));
    std::vector<uint8_t> luma(size_t(kFrameW) * kFrameH), chroma(size_t(kFrameW) * kFrameH / 2, 128);
    for (int y = 0; y < kFrameH; ++y)
        for (int x = 0; x < kFrameW; ++x)
            luma[size_t(y) * kFrameW + x] = lit[x >= left && x < left + 40 ? post : 60 + (x * 7 + y * 13) % 120];
    return image::Frame::nv12(kFrameW, kFrameH, std::move(luma), kFrameW, std::move(chroma), kFrameW, time);
}

TEST(SteadyLightTest, APlainPostAtABinsEdgeIsNoMotionUnderAFlickeringLight) {
    // A plain surface is one luma value: a post whose steady value is a bin's first or last level
    // is carried over the bin's edge by a level of error in the light's measured swing. The
    // detector, given the steadied frames, must not see it move.
    struct Case {
        const char* name;
        int post;
        double swing;
    } cases[] = {
        {"a bin's first level, 6 % swing", 200, 0.06},
        {"a bin's last level, 6 % swing", 199, 0.06},
        {"a dark bin's first level, 6 % swing", 120, 0.06},
        {"a bright bin's last level, 6 % swing", 231, 0.06},
        {"a bin's first level, 3 % swing", 200, 0.03},
        {"a bin's last level, 10 % swing", 163, 0.10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SteadyLight light = gridLight();
        MotionDetection detector;
        int moved = 0;
        for (int i = 0; i < 60; ++i) {
            const double gain = 1 + c.swing * std::sin(2 * M_PI * 100 * i / 30.0);
            // The tracker looks at each side of the picture in turn.
            const MotionResult m = detector.detect(*light.steady(postFrame(200, c.post, gain, i / 30.0)),
                                                   i % 2 ? 0.0 : 0.625, 0.15);
            if (m.found()) ++moved;
        }
        EXPECT_EQ(moved, 0);
    }
}

}  // namespace
