// Mains flicker on plain surfaces: a post of one colour changes its brightness from frame to frame
// and the block detector flags it as motion before any object comes. Such a spot must not be
// measured, and the object that then crosses must be.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <numbers>

#include "live/live_tracker.h"
#include "live/speed_fit.h"
#include "platform/dispatch/manual_main_queue.h"

namespace {

using namespace live;

constexpr int kW = 1280, kH = 720;

struct FlickerScene {
    double gainAmplitude = 0.06;  // brightness swing of the light, 100 Hz
    std::vector<int> postColumns;  // left pixel column of each plain post, 80 px wide
    double speed = 600;            // object, pixels per second (negative: from the right)
    double enterTime = 1.5;        // when the object's leading edge reaches the frame
};

// The scene's picture without the light's swing: a textured background, plain posts, the object.
struct Picture {
    std::vector<uint8_t> luma, chroma;
};

Picture paint(const FlickerScene& s, double t) {
    static const std::vector<uint8_t> background = [] {
        std::vector<uint8_t> b(size_t(kW) * kH);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) b[size_t(y) * kW + x] = uint8_t(70 + (x * 7 + y * 13 + (x * y) % 37) % 80);
        return b;
    }();
    Picture p{background, std::vector<uint8_t>(size_t(kW) * kH / 2, 128)};
    for (int post : s.postColumns)
        for (int y = 0; y < kH; ++y) std::fill_n(&p.luma[size_t(y) * kW + post], 80, uint8_t(190));
    const int width = 160;
    const double lead = s.speed > 0 ? s.speed * (t - s.enterTime) : kW + s.speed * (t - s.enterTime);
    const int x0 = int(std::lround(s.speed > 0 ? lead - width : lead));
    for (int y = 300; y < 420; ++y)
        for (int x = std::max(0, x0); x < std::min(kW, x0 + width); ++x) {
            p.luma[size_t(y) * kW + x] = uint8_t(180 + ((x - x0) * 5 + y * 3) % 70);
            p.chroma[size_t(y / 2) * kW + (x & ~1)] = 90;
            p.chroma[size_t(y / 2) * kW + (x | 1)] = 180;
        }
    return p;
}

// The frame at time t under a light that swings at 100 Hz (twice the 50 Hz mains).
image::FramePtr render(const FlickerScene& s, double t) {
    Picture p = paint(s, t);
    const double gain = 1 + s.gainAmplitude * std::sin(2 * std::numbers::pi * 100 * t);
    uint8_t lit[256];
    for (int v = 0; v < 256; ++v) lit[v] = uint8_t(std::clamp(std::lround(v * gain), 0L, 255L));
    for (uint8_t& v : p.luma) v = lit[v];
    return image::Frame::nv12(kW, kH, std::move(p.luma), kW, std::move(p.chroma), kW, t);
}

TEST(FlickerTest, APlainSpotIsNoCrossingAndTheObjectAfterItIsMeasured) {
    struct Case {
        const char* name;
        std::vector<int> posts;
        double speed;
    } cases[] = {
        {"post on the left, object from the left", {160}, 600},
        {"post on the left, object from the right", {160}, -600},
        {"post on the right, object from the left", {1040}, 500},
        {"post on the right, object from the right", {1040}, -500},
        {"posts on both sides, from the left", {120, 1080}, 700},
        {"posts on both sides, from the right", {120, 1080}, -700},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FlickerScene scene;
        scene.postColumns = c.posts;
        scene.speed = c.speed;
        dispatch::ManualMainQueue main;
        std::vector<FinishedTrack> finished;
        TrackerServices services;
        services.main = &main;
        services.globalQueue = [](std::function<void()>) {};
        TrackerOutputs outputs;
        outputs.finishTracking = [&](const FinishedTrack& t) { finished.push_back(t); };
        LiveTracker tracker(services, outputs);
        const double distance = 10, camFov = 1.2;
        tracker.configure({trackingMode::object, distance, true, false});
        tracker.startMeasurement();
        const double crossing = (kW + 160) / std::abs(c.speed);
        for (double t = 0; t < scene.enterTime + crossing + 1 && finished.empty(); t += 1.0 / 30) {
            tracker.frame(render(scene, t));
            main.runDue();
        }
        ASSERT_EQ(finished.size(), 1u) << "the crossing ends the measurement";
        SpeedInput in;
        in.track = &finished[0];
        in.distance = distance;
        in.camFov = camFov;
        auto r = computeSpeed(in, [](int, double v) { return std::to_string(v); });
        ASSERT_TRUE(r);
        const double truth = std::abs(c.speed) / kW * distance * camFov;
        EXPECT_EQ(r->refusal, Refusal::none);
        // Within a column and a half of the object the post still passes for its leading edge.
        EXPECT_NEAR(r->speed, truth, 0.03 * truth) << r->resultsText;
        EXPECT_EQ(finished[0].fromRight, c.speed < 0);
    }
}

}  // namespace
