// End to end below the screen: the synthetic scene camera films a block crossing at a known speed;
// its frames go through the tracker on the camera's own thread, and the fit gives the speed.
// Frames the capture drops (a busy machine) leave gaps in the track; the frames that do arrive carry
// their own exact times, so a speed that is shown must still be right. A drop pattern decides which
// of the camera's frames the tracker gets.
#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <numbers>
#include <random>

#include "live/live_tracker.h"
#include "live/speed_fit.h"
#include "platform/capture/movie_file_camera.h"
#include "fakes/capture/synthetic_camera.h"
#include "platform/dispatch/manual_main_queue.h"

namespace {

struct DropPattern {
    const char* name;
    std::function<bool(int64_t frame)> dropped;
};

std::vector<DropPattern> dropPatterns() {
    auto random30 = std::make_shared<std::vector<bool>>();
    std::mt19937 rng(7);
    std::uniform_real_distribution<> uniform(0, 1);
    for (int i = 0; i < 1000; ++i) random30->push_back(uniform(rng) < 0.3);
    return {
        {"none", [](int64_t) { return false; }},
        {"every second", [](int64_t n) { return n % 2 == 1; }},
        {"bursts of 3", [](int64_t n) { return n % 10 >= 7; }},
        {"bursts of 8", [](int64_t n) { return n % 14 >= 6; }},
        {"bursts of 3 to 8", [](int64_t n) { return n % 17 >= 12 || n % 23 >= 20; }},
        {"random 30 %", [random30](int64_t n) { return (*random30)[size_t(n) % random30->size()]; }},
    };
}

constexpr double kDistance = 10;

struct Measured {
    live::SpeedResult fit;
    bool fromRight = false;
};

// Every measurement the tracker finished over `frames` frames of the (lossless) camera, fitted.
std::vector<Measured> measure(const std::shared_ptr<capture::Camera>& camera, int64_t frames,
                              const DropPattern& pattern, double distance = kDistance) {
    dispatch::ManualMainQueue main;
    std::vector<live::FinishedTrack> finished;
    live::TrackerServices services;
    services.main = &main;
    services.globalQueue = [](std::function<void()>) {};
    live::TrackerOutputs outputs;
    outputs.finishTracking = [&](const live::FinishedTrack& t) { finished.push_back(t); };
    live::LiveTracker tracker(services, outputs);
    tracker.configure({live::trackingMode::object, distance, true, false});
    tracker.startMeasurement();

    std::mutex m;
    std::condition_variable allDelivered;
    int64_t delivered = 0;
    std::string error;
    EXPECT_TRUE(camera->start(
        [&](const image::FramePtr& f) {
            int64_t n;
            {
                std::lock_guard lock(m);
                n = delivered;
            }
            if (n < frames) {
                if (pattern.dropped(n)) tracker.frameDropped(f->time());
                else tracker.frame(f);
            }
            std::lock_guard lock(m);
            if (++delivered == frames) allDelivered.notify_all();
        },
        [](const std::string&) {}, &error))
        << error;
    {
        std::unique_lock lock(m);
        allDelivered.wait(lock, [&] { return delivered >= frames; });
    }
    camera->stop();
    main.runDue();

    const double camFov = 2 * std::tan(camera->activeFormat().fieldOfView * std::numbers::pi / 360);
    std::vector<Measured> results;
    for (const auto& track : finished) {
        live::SpeedInput in;
        in.track = &track;
        in.distance = distance;
        in.camFov = camFov;
        if (auto r = live::computeSpeed(in, [](int, double v) { return std::to_string(v); }))
            results.push_back({*r, track.fromRight});
    }
    return results;
}

std::vector<Measured> measure(const capture::SyntheticScene& scene, const DropPattern& pattern) {
    return measure(capture::SyntheticCamera::make(scene), scene.frameLimit, pattern);
}

// A speed that is shown must be within 2 % of the truth.
void expectRight(const Measured& m, double truth) {
    const live::SpeedResult& r = m.fit;
    if (r.refusal != live::Refusal::none) return;
    EXPECT_NEAR(r.speed, truth, truth * 0.02)
        << r.speed << " for " << truth << ", uncertainty " << r.uncertainty << ", " << r.resultsArray.size()
        << " points";
}

// `lead`: seconds from START until the object's leading edge comes into the picture; 0 or below,
// it is already in it.
capture::SyntheticScene crossing(double pixelsPerSecond, double lead) {
    capture::SyntheticScene scene;
    scene.speed = pixelsPerSecond;
    scene.startX = pixelsPerSecond > 0 ? -scene.objectWidth - pixelsPerSecond * lead : 1280 - pixelsPerSecond * lead;
    scene.startTime = 100;
    scene.frameLimit = int64_t(std::ceil((1500 / std::abs(pixelsPerSecond) + std::max(lead, 0.0)) * scene.rate)) + 30;
    return scene;
}

double truthOf(const capture::SyntheticScene& scene) {
    return std::abs(scene.speed) / 1280 * kDistance * 2 * std::tan(scene.fieldOfView * std::numbers::pi / 360);
}

TEST(SyntheticCameraSpeedTest, MeasuresTheSceneSpeed) {
    for (double speed : {600.0, -450.0}) {
        SCOPED_TRACE(speed);
        const auto scene = crossing(speed, 1.2);
        const auto results = measure(scene, dropPatterns().front());
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].fit.refusal, live::Refusal::none);
        EXPECT_NEAR(results[0].fit.speed, truthOf(scene), 0.02 * truthOf(scene));
        EXPECT_EQ(results[0].fromRight, speed < 0);
    }
}

TEST(DroppedFramesTest, ACrossingIsMeasuredRightWhateverFramesAreDropped) {
    // Coming in after the detector has learnt the empty scene, however many frames that took.
    for (double speed : {1200.0, -600.0}) {
        for (const auto& pattern : dropPatterns()) {
            SCOPED_TRACE(std::to_string(speed) + " px/s, dropped: " + pattern.name);
            const auto scene = crossing(speed, 1.2);
            const auto results = measure(scene, pattern);
            ASSERT_EQ(results.size(), 1u);
            EXPECT_EQ(results[0].fit.refusal, live::Refusal::none);
            EXPECT_EQ(results[0].fromRight, speed < 0);
            expectRight(results[0], truthOf(scene));
        }
    }
}

TEST(DroppedFramesTest, FastCrossingsWithGapsAreRightOrNotShown) {
    for (double speed : {2400.0, -1800.0}) {
        for (const auto& pattern : dropPatterns()) {
            SCOPED_TRACE(std::to_string(speed) + " px/s, dropped: " + pattern.name);
            const auto scene = crossing(speed, 1.2);
            for (const auto& r : measure(scene, pattern)) expectRight(r, truthOf(scene));
        }
    }
}

// START pressed while the object is already coming in or crossing: the detector learns it into its
// picture of the scene, and its first view of it may be cut off by the entry zone.
TEST(DroppedFramesTest, ACrossingUnderWayAtStartIsMeasuredRightOrNotAtAll) {
    auto patterns = dropPatterns();
    patterns.erase(patterns.begin() + 2, patterns.begin() + 4);  // the bursts of 3 and of 8 alone
    for (double speed : {600.0, -1200.0}) {
        for (double lead : {0.3, 0.0, -0.2}) {
            for (const auto& pattern : patterns) {
                SCOPED_TRACE(std::to_string(speed) + " px/s, lead " + std::to_string(lead) + " s, dropped: " +
                             pattern.name);
                const auto scene = crossing(speed, lead);
                for (const auto& r : measure(scene, pattern)) expectRight(r, truthOf(scene));
            }
        }
    }
}

// The built-in demo clip (a ball at 8 m/s, 20 m away, under a 60 degree view angle), filmed through
// the movie camera as a replay does, with frames dropped.
TEST(DroppedFramesTest, TheDemoClipIsMeasuredRightWhateverFramesAreDropped) {
    auto patterns = dropPatterns();
    patterns.erase(patterns.begin() + 2, patterns.begin() + 4);  // the bursts of 3 and of 8 alone
    for (const auto& pattern : patterns) {
        SCOPED_TRACE(pattern.name);
        capture::MovieFileCamera::Options options;
        options.fieldOfView = 60;
        options.lossless = true;
        options.loop = false;
        options.startTime = 100;
        std::string error;
        auto camera = capture::MovieFileCamera::open(std::string(DEMO_DIR) + "/demo.mov", capture::Role::wide, options,
                                                     &error);
        ASSERT_NE(camera, nullptr) << error;
        const auto results = measure(camera, 120, pattern, 20);
        ASSERT_EQ(results.size(), 1u);
        expectRight(results[0], 8.0);
    }
}

}  // namespace
