// End to end below the screen: the synthetic scene camera films a block crossing at a known speed;
// its frames go through the tracker on the camera's own thread, and the fit gives the speed.
#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <mutex>
#include <numbers>

#include "live/live_tracker.h"
#include "live/speed_fit.h"
#include "platform/capture/synthetic_camera.h"
#include "platform/dispatch/manual_main_queue.h"

namespace {

TEST(SyntheticCameraSpeedTest, MeasuresTheSceneSpeed) {
    const std::pair<double, double> cases[] = {{600, -200}, {-450, 1300}};  // pixels per second, start x
    for (auto [speed, startX] : cases) {
        SCOPED_TRACE(speed);
        capture::SyntheticScene scene;
        scene.speed = speed;
        scene.startX = startX;
        scene.startTime = 100;
        scene.frameLimit = 150;
        auto camera = capture::SyntheticCamera::make(scene);
        const double camFov = 2 * std::tan(camera->activeFormat().fieldOfView * std::numbers::pi / 360);
        const double distance = 10;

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
        int frames = 0;
        std::string error;
        ASSERT_TRUE(camera->start(
            [&](const image::FramePtr& f) {
                tracker.frame(f);
                std::lock_guard lock(m);
                if (++frames == scene.frameLimit) allDelivered.notify_all();
            },
            [](const std::string&) {}, &error))
            << error;
        {
            std::unique_lock lock(m);
            allDelivered.wait(lock, [&] { return frames == scene.frameLimit; });
        }
        camera->stop();
        main.runDue();

        ASSERT_EQ(finished.size(), 1u);
        live::SpeedInput in;
        in.track = &finished[0];
        in.distance = distance;
        in.camFov = camFov;
        auto result = live::computeSpeed(in, [](int, double v) { return std::to_string(v); });
        ASSERT_TRUE(result);
        const double expected = std::abs(speed) / 1280 * distance * camFov;
        EXPECT_NEAR(result->speed, expected, 0.02 * expected);
        EXPECT_EQ(finished[0].fromRight, speed < 0);
    }
}

}  // namespace
