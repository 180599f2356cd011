// A flickering light divided out of the frames the motion detector compares.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "kit/steady_light.h"
#include "live/motion_detection.h"
#include "support/barred_frame.h"

namespace {

using namespace live;
using kit::SteadyLight;

// The light measured over the motion grid's rows, as the tracker does it.
SteadyLight gridLight() {
    return SteadyLight(MotionDetection::buffY0, MotionDetection::buffY0 + MotionDetection::kRows * MotionDetection::buffH);
}

using testframes::barredFrame;
using testframes::kFrameH;
using testframes::kFrameW;

TEST(SteadyLightTest, AFlickeringLightIsDividedOutAndASteadyOnePassesUnchanged) {
    SteadyLight light = gridLight();
    const kit::PictureSpan whole;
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
