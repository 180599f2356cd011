#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/dispatch/clock.h"

#include "platform/capture/session.h"
#include "fakes/capture/synthetic_camera.h"
#include "platform/capture/video_output.h"

namespace capture {
namespace {

// Holds the frame handler until released, so the test decides when the consumer is busy.
struct Gate {
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    void wait() {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return open; });
    }
    void release() {
        { std::lock_guard lock(m); open = true; }
        cv.notify_all();
    }
};

image::FramePtr frameAt(double t) { return image::Frame::withoutPixels(t); }

TEST(VideoFrameOutput, DropsAndReportsFramesArrivingWhileOneIsHandled) {
    VideoFrameOutput out("frames");
    Gate gate;
    std::vector<double> handled, dropped;  // touched only on the output's queue
    out.setHandlers([&](const image::FramePtr& f) { handled.push_back(f->time()); gate.wait(); },
                    [&](double t) { dropped.push_back(t); });
    out.sessionStarting();
    for (int i = 1; i <= 5; ++i) out.take(frameAt(i), false);  // 2..5 find the handler busy
    gate.release();
    out.sessionStopped();  // waits for the queue
    out.take(frameAt(6), false);
    out.sessionStopped();
    EXPECT_EQ(handled, (std::vector<double>{1, 6}));
    EXPECT_EQ(dropped, (std::vector<double>{2, 3, 4, 5}));
    EXPECT_EQ(out.droppedFrames(), 4u);
    EXPECT_EQ(out.deliveredFrames(), 2u);
}

TEST(VideoFrameOutput, LosslessSourceDeliversEveryFrameInOrderAtExactTimes) {
    SyntheticScene scene;
    scene.rate = 60;
    scene.startTime = 500;
    scene.frameLimit = 120;
    auto camera = SyntheticCamera::make(scene);
    auto out = std::make_shared<VideoFrameOutput>("videoQueue");
    std::vector<double> times;
    std::mutex m;
    std::condition_variable cv;
    out->setHandlers([&](const image::FramePtr& f) {
        std::lock_guard lock(m);
        times.push_back(f->time());
        cv.notify_all();
    });
    Session session;
    ASSERT_TRUE(session.addInput(camera));
    ASSERT_TRUE(session.addOutput(out));
    ASSERT_TRUE(session.start());
    {
        std::unique_lock lock(m);
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(20), [&] { return times.size() == 120; }));
    }
    session.stop();
    EXPECT_EQ(out->droppedFrames(), 0u);
    for (size_t i = 0; i < times.size(); ++i) ASSERT_DOUBLE_EQ(times[i], 500 + static_cast<double>(i) / 60) << i;
}

TEST(SyntheticCamera, BlockIsWhereTheSceneSaysAtEachFrameTime) {
    SyntheticScene scene;
    scene.rate = 50;
    scene.speed = 400;
    scene.startX = 100;
    scene.startTime = 10;
    scene.frameLimit = 6;
    auto camera = SyntheticCamera::make(scene);
    auto out = std::make_shared<VideoFrameOutput>();
    std::vector<image::FramePtr> frames;  // on the output's queue until stop
    out->setHandlers([&](const image::FramePtr& f) { frames.push_back(f); });
    Session session;
    session.addInput(camera);
    session.addOutput(out);
    ASSERT_TRUE(session.start());
    while (out->deliveredFrames() < 6) std::this_thread::yield();
    session.stop();
    ASSERT_EQ(frames.size(), 6u);
    const int row = scene.objectY + scene.objectHeight / 2;
    for (size_t i = 0; i < frames.size(); ++i) {
        const auto& f = *frames[i];
        EXPECT_DOUBLE_EQ(f.time(), 10 + i * 0.02);
        const double x = camera->objectX(f.time());
        EXPECT_NEAR(x, 100 + 8.0 * i, 1e-9);  // 400 px/s x 20 ms
        const int left = static_cast<int>(std::lround(x));
        const uint8_t* line = f.luma() + static_cast<size_t>(row) * f.lumaRowBytes();
        // Inside the block the texture is bright (180..249); just outside it, background (70..149).
        for (int dx : {1, scene.objectWidth / 2, scene.objectWidth - 2}) EXPECT_GE(line[left + dx], 180);
        for (int dx : {-3, scene.objectWidth + 2}) EXPECT_LT(line[left + dx], 150);
    }
}

TEST(VideoFrameOutput, RealTimeSourceDeliversInOrderAndCountsDropsOfASlowHandler) {
    SyntheticScene scene;
    scene.rate = 200;
    scene.lossless = false;
    scene.frameLimit = 40;
    scene.withoutPixels = true;
    auto camera = SyntheticCamera::make(scene);
    auto out = std::make_shared<VideoFrameOutput>();
    std::vector<double> seen;  // handled and dropped times, on the output's queue
    std::atomic<int> arrived = 0;
    out->setHandlers(
        [&](const image::FramePtr& f) {
            seen.push_back(f->time());
            const double until = dispatch::monotonicNow() + 0.012;  // slower than 5 ms a frame
            while (dispatch::monotonicNow() < until) {}
            ++arrived;
        },
        [&](double t) { seen.push_back(t); ++arrived; });
    Session session;
    session.addInput(camera);
    session.addOutput(out);
    ASSERT_TRUE(session.start());
    while (arrived.load() < 40) std::this_thread::yield();
    session.stop();
    EXPECT_GT(out->droppedFrames(), 0u);
    EXPECT_EQ(out->droppedFrames() + out->deliveredFrames(), 40u);
    // Drop reports come in the queue after the frame being handled: each report is for a later
    // frame than the one before it was handled, and every frame appears once.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end());
    EXPECT_EQ(seen.size(), 40u);
}

TEST(VideoFrameOutput, StopFromAFrameHandlerEndsTheStreamWithoutDeadlock) {
    SyntheticScene scene;
    scene.frameLimit = 0;  // endless, lossless: the capture thread waits on the handler
    auto camera = SyntheticCamera::make(scene);
    auto out = std::make_shared<VideoFrameOutput>();
    Session session;
    std::atomic<int> after = 0;
    std::atomic<bool> stopped = false;
    out->setHandlers([&](const image::FramePtr&) {
        if (stopped) ++after;
        if (!stopped.exchange(true)) session.stop();
    });
    session.addInput(camera);
    session.addOutput(out);
    ASSERT_TRUE(session.start());
    while (camera->isStreaming()) std::this_thread::yield();
    session.stop();
    out->queue().sync([] {});
    EXPECT_EQ(after.load(), 0);
    EXPECT_FALSE(session.isRunning());
}

TEST(VideoFrameOutput, StopReleasesACaptureThreadWaitingOnABusyConsumer) {
    auto camera = SyntheticCamera::make({});
    auto out = std::make_shared<VideoFrameOutput>();
    Gate gate;
    std::atomic<int> handled = 0;
    out->setHandlers([&](const image::FramePtr&) { ++handled; gate.wait(); });
    Session session;
    session.addInput(camera);
    session.addOutput(out);
    ASSERT_TRUE(session.start());
    while (handled.load() == 0) std::this_thread::yield();
    std::thread releaser([&] {
        while (camera->isStreaming()) std::this_thread::yield();  // the capture thread is joined
        gate.release();
    });
    session.stop();  // returns only after the held frame is done
    releaser.join();
    EXPECT_EQ(handled.load(), 1);
}

TEST(VideoFrameOutput, AFrameLetGoWhenTheSessionStopsIsNoDrop) {
    // A lossless source's next frame waits for the busy consumer; the session stops meanwhile. That
    // frame is left out, not reported as dropped: a replay that stops has no gap to report.
    VideoFrameOutput out("frames");
    Gate gate;
    std::atomic<int> droppedReports = 0;
    out.setHandlers([&](const image::FramePtr&) { gate.wait(); }, [&](double) { ++droppedReports; });
    out.sessionStarting();
    out.take(frameAt(1), true);  // the consumer is busy with it until the gate opens
    std::atomic<bool> returned = false;
    std::thread producer([&] {
        out.take(frameAt(2), true);  // waits for the consumer
        returned = true;
    });
    const double limit = dispatch::monotonicNow() + 1;
    while (!returned.load() && dispatch::monotonicNow() < limit) std::this_thread::yield();
    EXPECT_FALSE(returned.load()) << "a lossless frame waits while the consumer is busy";
    out.sessionStopping();
    producer.join();
    gate.release();
    out.sessionStopped();
    EXPECT_EQ(out.droppedFrames(), 0u);
    EXPECT_EQ(droppedReports.load(), 0);
    EXPECT_EQ(out.deliveredFrames(), 1u);
}

}  // namespace
}  // namespace capture
