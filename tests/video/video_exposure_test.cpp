// The recording screen's exposure program and its loop on a camera.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/capture/camera.h"
#include "video/video_exposure.h"

namespace video {
namespace {

// ISO 25..1600 and 1/100000 .. 1/2 s.
const VideoExposureLine kLine(25, 1600, 1e-5, 0.5);

// Duration at ISO 100 whose brightness value with the offset is B.
double durationAt(double B, double offset) { return 1 / std::exp2(B - offset + std::log2(100.0)); }

TEST(VideoExposureTest, LineEndsAtFiveHundredthAndHundredTwentyFifth) {
    EXPECT_NEAR(kLine.minBv, VideoExposureLine::kLog2Of500 - std::log2(25.0), 1e-12);
    EXPECT_NEAR(kLine.maxBv, VideoExposureLine::kLog2Of125 - std::log2(1600.0), 1e-12);
    struct Case {
        double B;
        double duration, iso;
    } cases[] = {
        {kLine.minBv, 1.0 / 500, 25},
        {kLine.maxBv, 1.0 / 125, 1599},  // the highest ISO is kept one unit inside
        {(kLine.minBv + kLine.maxBv) / 2, 1.0 / 250, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.B);
        const auto s = videoExposureCorrection(kLine, 0.5, durationAt(c.B, 0.5), 100, 30);
        ASSERT_TRUE(s);
        EXPECT_NEAR(s->duration, c.duration, 1e-6);
        EXPECT_NEAR(s->iso, c.iso, 0.5);
    }
}

TEST(VideoExposureTest, DeadBandFrameLimitAndEnds) {
    struct Case {
        const char* name;
        double offset, duration, iso;
        int frmRate;
        std::optional<VideoExposureSetting> expected;
    } cases[] = {
        {"inside the dead band", 0.08, 1.0 / 500, 100, 30, std::nullopt},
        {"at its edge", -0.1, 1.0 / 500, 100, 30, std::nullopt},
        // The full offset counts: brighter by 1 EV at the lowest ISO halves the time.
        {"bright", 1, 1.0 / 1000, 25, 30, VideoExposureSetting{1.0 / 2000, 25}},
        // Dark at the highest ISO: the time doubles, but never beyond one frame at 240 fps.
        {"dark, one frame at most", -2, 1.0 / 250, 1600, 240, VideoExposureSetting{0.004166667, 1599}},
        {"very bright: the shortest time", 20, 1.0 / 1000, 25, 30, VideoExposureSetting{1e-5, 25}},
        {"no duration", 0.5, 0, 100, 30, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto s = videoExposureCorrection(kLine, c.offset, c.duration, c.iso, c.frmRate);
        ASSERT_EQ(s.has_value(), c.expected.has_value());
        if (!s) continue;
        EXPECT_NEAR(s->duration, c.expected->duration, 1e-9);
        EXPECT_FLOAT_EQ(s->iso, c.expected->iso);
    }
}

// A camera the test streams by hand: each pushed frame is uniformly of the given luma.
class HandCamera final : public capture::Camera {
public:
    static std::shared_ptr<HandCamera> make() { return std::shared_ptr<HandCamera>(new HandCamera); }
    void push(uint8_t luma, double time) {
        deliver(image::Frame::nv12(1280, 720, std::vector<uint8_t>(1280 * 720, luma), 1280,
                                   std::vector<uint8_t>(1280 * 360, 128), 1280, time));
    }
    int requests = 0;

protected:
    std::string applyFormat(const capture::Format&, double) override { return {}; }
    std::string applyFrameDuration(double) override { return {}; }
    std::string applyExposure(double, double) override {
        ++requests;
        return {};
    }
    std::string startStreaming() override { return {}; }
    void stopStreaming() override {}

private:
    HandCamera() : Camera("hand", "Hand camera", capture::Role::wide) {
        capture::Format f;
        f.width = 1280;
        f.height = 720;
        f.rates = {{1, 240}};
        f.minExposure = 1e-5;
        f.maxExposure = 0.5;
        f.minISO = 25;
        f.maxISO = 1600;
        setFormats({f}, 0, 1.0 / 240);
        setExposureState(true, 1.0 / 500, 100);
    }
};

TEST(VideoExposureTest, NoNewRequestWhileOneIsPending) {
    auto camera = HandCamera::make();
    ASSERT_TRUE(camera->start([](const image::FramePtr&) {}, [](const std::string&) {}));
    VideoExposureLoop loop;
    loop.setCamera(camera, 240);
    camera->push(20, 0.0);  // far too dark
    EXPECT_TRUE(loop.adjustExposure());
    EXPECT_TRUE(loop.pending());
    EXPECT_FALSE(loop.adjustExposure()) << "a request is pending";
    EXPECT_EQ(camera->requests, 1);
    camera->push(20, 1.0 / 240);  // the first frame after the request completes it
    EXPECT_FALSE(loop.pending());
    EXPECT_TRUE(loop.adjustExposure());
    EXPECT_EQ(camera->requests, 2);
    EXPECT_LE(camera->exposureDuration(), 1.0 / 240 + 1e-9);

    // A refused lock leaves nothing pending.
    camera->push(20, 2.0 / 240);
    auto held = camera->lockForConfiguration();
    EXPECT_FALSE(loop.adjustExposure());
    EXPECT_FALSE(loop.pending());
    camera->stop();
}

}  // namespace
}  // namespace video
