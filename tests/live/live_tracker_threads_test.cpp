// The tracker with real queues: frames on a serial queue, requests on a worker pool, START,
// STOP and settings from the test's thread. Checks the finish-once rule under real interleaving
// (and gives the thread sanitizer something to look at).
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>

#include "live/live_tracker.h"
#include "platform/dispatch/manual_main_queue.h"
#include "platform/dispatch/serial_queue.h"
#include "platform/dispatch/worker_pool.h"
#include "synthetic_scene.h"

namespace {

using namespace live;

class HitModel : public vision::ObjectDetector {
public:
    bool available() const override { return true; }
    std::string loadError() const override { return {}; }

private:
    vision::Detection run(const image::Frame&, const vision::PixelRect&, const vision::DetectionThresholds&) override {
        vision::Observation o;
        o.labels = {{"car", 0.9f}};
        o.boundingBox = {0.45, 0.3, 0.1, 0.3};
        return {{o}, ""};
    }
};

class TrackerThreadsTest : public testing::TestWithParam<trackingMode> {};

TEST_P(TrackerThreadsTest, EachMeasurementFinishesAtMostOnce) {
    dispatch::ManualMainQueue main;
    auto pool = std::make_unique<dispatch::WorkerPool>(3, "detect");
    std::mutex m;
    std::vector<FinishedTrack> finished;
    TrackerServices s;
    s.main = &main;
    s.detectQueue = [&](std::function<void()> fn) { pool->async(std::move(fn)); };
    s.globalQueue = [](std::function<void()> fn) { fn(); };
    s.model = std::make_shared<HitModel>();
    s.maxInFlight = 3;
    TrackerOutputs o;
    o.finishTracking = [&](const FinishedTrack& t) {
        std::lock_guard lock(m);
        finished.push_back(t);
    };
    auto tracker = std::make_unique<LiveTracker>(s, o);
    tracker->configure({GetParam(), 10, true, false});
    auto frame = livetest::sceneFrame(0);
    std::vector<image::FramePtr> frames;
    for (int i = 0; i < 40; ++i)
        frames.push_back(image::Frame::nv12(1280, 720, std::vector<uint8_t>(frame->luma(), frame->luma() + 1280 * 720),
                                            1280, std::vector<uint8_t>(frame->chroma(), frame->chroma() + 1280 * 360),
                                            1280, i / 30.0));
    {
        dispatch::SerialQueue frameQueue("frames");
        for (int round = 0; round < 5; ++round) {
            tracker->startMeasurement();
            for (const auto& f : frames) frameQueue.async([&tracker, f] { tracker->frame(f); });
            frameQueue.async([] {});
            tracker->setSensitivity(0.7f);
            tracker->stopMeasurement();
            frameQueue.sync([] {});
            main.runDue();
        }
    }
    pool.reset();  // every request has completed
    main.runDue();
    // A finish of a measurement that a later START replaced is dropped; none is doubled.
    std::set<uint64_t> generations;
    for (const auto& t : finished) {
        EXPECT_TRUE(generations.insert(t.generation).second);
        for (size_t i = 1; i < t.points.size(); ++i) EXPECT_LE(t.points[i - 1].time, t.points[i].time);
    }
}

// Object mode restarts the motion detector while it examines frames; car mode has requests in flight.
INSTANTIATE_TEST_SUITE_P(Modes, TrackerThreadsTest, testing::Values(trackingMode::object, trackingMode::car));

}  // namespace
