// Where the picture lies between black bars, and a flickering light divided out of the frames the
// motion detector compares.
#include <gtest/gtest.h>

#include <cmath>

#include "live/picture_span.h"
#include "live/steady_light.h"

namespace {

using namespace live;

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

TEST(SteadyLightTest, AFlickeringLightIsDividedOutAndASteadyOnePassesUnchanged) {
    SteadyLight light;
    const PictureSpan whole;
    // A steady light: the same frames come back as they are.
    for (int i = 0; i < 5; ++i) {
        auto frame = barredFrame(0, 0, 1, i / 30.0);
        EXPECT_EQ(light.steady(frame, whole), frame);
    }
    EXPECT_FALSE(light.flickers());
    // The light swings by 6 %: each frame comes back within a bin of the detector (4 levels) of the
    // steady picture.
    const auto steadyPicture = barredFrame(0, 0);
    for (int i = 0; i < 30; ++i) {
        const double gain = 1 + 0.06 * std::sin(2 * M_PI * 100 * i / 30.0);
        auto out = light.steady(barredFrame(0, 0, gain, (5 + i) / 30.0), whole);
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

}  // namespace
