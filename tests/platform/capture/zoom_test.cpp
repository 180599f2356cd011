#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>
#include <gtest/gtest.h>
#include <numbers>

#include "platform/capture/zoom.h"

namespace capture {
namespace {

TEST(ZoomGeometry, CropsTheCentreAndFitsWithAspectKept) {
    struct Case {
        int w, h;
        double zoom;
        ZoomGeometry expect;
    };
    const Case cases[] = {
        {1280, 720, 1, {0, 0, 1280, 720, 0, 0, 1280, 720}},
        {1280, 720, 2, {320, 180, 640, 360, 0, 0, 1280, 720}},
        {1280, 720, 0.5, {0, 0, 1280, 720, 0, 0, 1280, 720}},
        {1920, 1080, 1, {0, 0, 1920, 1080, 0, 0, 1280, 720}},
        {640, 480, 1, {0, 0, 640, 480, 160, 0, 960, 720}},        // 4:3: bars left and right
        {1920, 800, 1, {0, 0, 1920, 800, 0, 92, 1280, 534}},      // wider: bars top and bottom, even rows
        {1280, 720, 4, {480, 270, 320, 180, 0, 0, 1280, 720}},
    };
    for (const auto& k : cases) {
        const auto g = zoomGeometry(k.w, k.h, k.zoom);
        SCOPED_TRACE(testing::Message() << k.w << "x" << k.h << " zoom " << k.zoom);
        EXPECT_DOUBLE_EQ(g.sourceX, k.expect.sourceX);
        EXPECT_DOUBLE_EQ(g.sourceY, k.expect.sourceY);
        EXPECT_DOUBLE_EQ(g.sourceWidth, k.expect.sourceWidth);
        EXPECT_DOUBLE_EQ(g.sourceHeight, k.expect.sourceHeight);
        EXPECT_EQ(g.destX, k.expect.destX);
        EXPECT_EQ(g.destY, k.expect.destY);
        EXPECT_EQ(g.destWidth, k.expect.destWidth);
        EXPECT_EQ(g.destHeight, k.expect.destHeight);
    }
}

// For each shape at each zoom: the bars stay where zoom 1 put them, and the frame spans the view angle
// stated for it at zoom 1, divided by the zoom in tangent width (what the speed fit assumes).
TEST(ZoomGeometry, PresetFrameViewAngleHoldsAtEveryZoom) {
    struct Case {
        const char* name;
        int w, h;
        double angle;  // of the preset frame at zoom 1, for a source picture 64 degrees wide
    };
    const Case cases[] = {
        {"16:9", 1280, 720, 64},
        {"4:3 pillarbox", 640, 480, 79.59936},
        {"3:2 pillarbox", 1080, 720, 73.04625},
        {"portrait pillarbox, 406 columns", 1080, 1920, 126.17474},
        {"letterbox", 1920, 800, 64},
    };
    const double tangent = 2 * std::tan(64 * std::numbers::pi / 360);  // source width per metre of distance
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_NEAR(presetViewAngle(64, k.w, k.h), k.angle, 1e-4);
        const double frameTangent = 2 * std::tan(presetViewAngle(64, k.w, k.h) * std::numbers::pi / 360);
        const auto atOne = zoomGeometry(k.w, k.h, 1);
        for (double zoom : {1.0, 1.7, 2.0, 4.0}) {
            SCOPED_TRACE(testing::Message() << "zoom " << zoom);
            const auto g = zoomGeometry(k.w, k.h, zoom);
            EXPECT_EQ(g.destX, atOne.destX);
            EXPECT_EQ(g.destWidth, atOne.destWidth);
            EXPECT_EQ(g.destY, atOne.destY);
            EXPECT_EQ(g.destHeight, atOne.destHeight);
            // Source pixels per frame column, times the frame's 1280 columns, in metres per metre.
            const double seen = g.sourceWidth / g.destWidth * 1280 * tangent / k.w;
            EXPECT_NEAR(seen, frameTangent / zoom, 1e-9);
        }
    }
}

// A frame whose luma is its column / 5 and whose chroma rows are constant (Cb 60, Cr 200).
image::FramePtr ramp(int w, int h, double time) {
    std::vector<uint8_t> luma(static_cast<size_t>(w) * h), chroma(static_cast<size_t>(w) * h / 2);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) luma[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(x / 5);
    for (size_t i = 0; i < chroma.size(); i += 2) chroma[i] = 60, chroma[i + 1] = 200;
    return image::Frame::nv12(w, h, std::move(luma), w, std::move(chroma), w, time, {0.002, 400.0});
}

TEST(ZoomToPreset, ScalesTheCentreAndPadsWithBlack) {
    const auto z2 = zoomToPreset(ramp(1280, 720, 7.5), 2);
    ASSERT_TRUE(z2 && z2->isPreset());
    EXPECT_EQ(z2->time(), 7.5);
    EXPECT_EQ(z2->metadata().iso, 400.0);
    // Output column x shows source column 320 + x / 2.
    for (int x : {0, 200, 640, 1000, 1278}) EXPECT_NEAR(z2->luma()[360 * 1280 + x], (320 + x / 2) / 5, 1) << x;

    const auto boxed = zoomToPreset(ramp(640, 480, 1), 1);  // 960 x 720 in the middle
    ASSERT_TRUE(boxed && boxed->isPreset());
    EXPECT_EQ(boxed->luma()[100 * 1280 + 100], 0);       // left bar
    EXPECT_EQ(boxed->luma()[100 * 1280 + 1200], 0);      // right bar
    EXPECT_EQ(boxed->chroma()[50 * 1280 + 40], 128);     // neutral chroma in the bar
    EXPECT_EQ(boxed->chroma()[50 * 1280 + 640], 60);     // Cb inside
    EXPECT_EQ(boxed->chroma()[50 * 1280 + 641], 200);    // Cr inside
    EXPECT_NEAR(boxed->luma()[100 * 1280 + 160 + 480], 320 / 5, 1);
}

// An odd size has a chroma pair for its last column and a chroma row for its last row; the scaled
// picture's edges take their colour from them.
TEST(ZoomToPreset, AnOddSizeKeepsTheChromaOfItsLastColumnAndRow) {
    const int w = 641, h = 361, pairs = 321, rows = 181, rowBytes = 2 * pairs;
    std::vector<uint8_t> luma(static_cast<size_t>(w) * h, 100), chroma(static_cast<size_t>(rowBytes) * rows, 128);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < pairs; ++x)
            if (x == pairs - 1 || y == rows - 1) chroma[static_cast<size_t>(y) * rowBytes + 2 * x] = 200;
    const auto frame = image::Frame::nv12(w, h, std::move(luma), w, std::move(chroma), rowBytes, 1);
    ASSERT_TRUE(frame);
    const auto z = zoomToPreset(frame, 1);
    ASSERT_TRUE(z && z->isPreset());
    ASSERT_EQ(zoomGeometry(w, h, 1).destWidth, 1278);
    auto cb = [&](int pair, int row) { return int(z->chroma()[static_cast<size_t>(row) * 1280 + 2 * pair]); };
    EXPECT_NEAR(cb(638, 180), 182, 2);  // last pair of the picture: 3/4 of the way into the last source pair
    EXPECT_NEAR(cb(320, 359), 182, 2);  // last row likewise
    EXPECT_EQ(cb(320, 180), 128);
    EXPECT_EQ(cb(639, 180), 128);       // the bar beside the picture
}

// Preset frames reuse the planes of frames let go: the bars of a boxed picture are black and neutral
// even where the picture before it was bright.
TEST(ZoomToPreset, BarsStayBlackAfterABrightFrame) {
    struct Case {
        int width, height;
    };
    for (const Case c : {Case{720, 1280}, Case{1280, 400}}) {  // bars at the sides, above and below
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        for (int i = 0; i < 3; ++i) {
            const auto bright = image::Frame::nv12(1920, 1080, std::vector<uint8_t>(1920 * 1080, 255), 1920,
                                                   std::vector<uint8_t>(1920 * 540, 255), 1920, 0);
            ASSERT_TRUE(zoomToPreset(bright, 1));
        }
        const auto dark = image::Frame::nv12(c.width, c.height, std::vector<uint8_t>(size_t(c.width) * c.height, 0),
                                             c.width, std::vector<uint8_t>(size_t(c.width) * c.height / 2, 128),
                                             c.width, 0);
        const auto z = zoomToPreset(dark, 1);
        ASSERT_TRUE(z && z->isPreset());
        int wrong = 0;
        for (size_t i = 0; i < 1280 * 720; ++i) wrong += z->luma()[i] != 0;
        for (size_t i = 0; i < 1280 * 360; ++i) wrong += z->chroma()[i] != 128;
        EXPECT_EQ(wrong, 0);
    }
}

// The scaled picture, sample by sample, against the two-tap formula written out plainly: each output
// sample weighs its four source samples in 1/256 steps across and down and is rounded once. Noise
// makes every sample differ from its neighbours, so a tap, weight or rounding off by one shows.
int referenceSample(const uint8_t* plane, int rowBytes, int samples, int rows, int ch, int k, double sx, double sy,
                    double sw, double sh, int dw, int dh, int x, int y) {
    auto tap = [](double start, double length, int count, int i, int limit) {
        const double step = length / count;
        double f = std::clamp(start + (i + 0.5) * step - 0.5, 0.0, double(limit - 1));
        const int i0 = int(f);
        return std::tuple{i0, std::min(i0 + 1, limit - 1), int(std::lround((f - i0) * 256))};
    };
    const auto [x0, x1, wx] = tap(sx, sw, dw, x, samples);
    const auto [y0, y1, wy] = tap(sy, sh, dh, y, rows);
    auto at = [&](int col, int row) { return int(plane[size_t(row) * rowBytes + size_t(col) * ch + k]); };
    const int top = at(x0, y0) * (256 - wx) + at(x1, y0) * wx;
    const int bottom = at(x0, y1) * (256 - wx) + at(x1, y1) * wx;
    return (top * (256 - wy) + bottom * wy + 32768) >> 16;
}

TEST(ZoomToPreset, EverySampleIsTheTwoTapBlendOfItsSource) {
    struct Case {
        int w, h;
        double zoom;
    };
    const Case cases[] = {{1920, 1080, 1}, {3840, 2160, 1}, {1280, 720, 1.7}, {641, 361, 1},
                          {1080, 1920, 1},  {1920, 800, 2.5}, {333, 187, 1},   {1280, 720, 4}};
    uint32_t seed = 12345;
    auto noise = [&] {
        seed = seed * 1664525u + 1013904223u;
        return uint8_t(seed >> 24);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " zoom " << c.zoom);
        const int pairs = image::Frame::chromaSamples(c.w), chromaRows = image::Frame::chromaSamples(c.h);
        const int lumaBytes = c.w + 3, chromaBytes = 2 * pairs + 5;  // row padding that must not be read
        std::vector<uint8_t> luma(size_t(lumaBytes) * c.h), chroma(size_t(chromaBytes) * chromaRows);
        for (auto& v : luma) v = noise();
        for (auto& v : chroma) v = noise();
        const auto frame = image::Frame::nv12(c.w, c.h, luma, lumaBytes, chroma, chromaBytes, 0);
        ASSERT_TRUE(frame);
        const auto z = zoomToPreset(frame, c.zoom);
        ASSERT_TRUE(z && z->isPreset());
        const ZoomGeometry g = zoomGeometry(c.w, c.h, c.zoom);
        int wrong = 0;
        for (int y = 0; y < g.destHeight; ++y)
            for (int x = 0; x < g.destWidth; ++x)
                wrong += z->luma()[size_t(g.destY + y) * 1280 + g.destX + x] !=
                         referenceSample(luma.data(), lumaBytes, c.w, c.h, 1, 0, g.sourceX, g.sourceY, g.sourceWidth,
                                         g.sourceHeight, g.destWidth, g.destHeight, x, y);
        for (int y = 0; y < g.destHeight / 2; ++y)
            for (int x = 0; x < g.destWidth / 2; ++x)
                for (int k = 0; k < 2; ++k)
                    wrong += z->chroma()[size_t(g.destY / 2 + y) * 1280 + g.destX + 2 * x + k] !=
                             referenceSample(chroma.data(), chromaBytes, pairs, chromaRows, 2, k, g.sourceX / 2,
                                             g.sourceY / 2, g.sourceWidth / 2, g.sourceHeight / 2, g.destWidth / 2,
                                             g.destHeight / 2, x, y);
        EXPECT_EQ(wrong, 0);
    }
}

TEST(ZoomToPreset, LeavesAPresetFrameAndAFrameWithoutPixelsAlone) {
    const auto f = ramp(1280, 720, 1);
    EXPECT_EQ(zoomToPreset(f, 1), f);
    const auto none = image::Frame::withoutPixels(3);
    EXPECT_EQ(zoomToPreset(none, 2), none);
}

}  // namespace
}  // namespace capture
