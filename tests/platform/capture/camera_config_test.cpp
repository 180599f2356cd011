/*
 * Checks camera settings, exposure metering and the capture session against a synthetic camera.
 * Settings are changed through a configuration lock and read back from the camera itself, so a
 * refusal is judged by what stayed in force and not only by the returned value. The streaming
 * tests join the camera and a frame output in a session, then wait for frames, a completion or an
 * error. Those callbacks can run while the test thread waits, so what they share is atomic or
 * guarded by a mutex. Where final counts matter, they are read after the session is stopped.
 */
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

#include "platform/capture/metering.h"
#include "platform/capture/session.h"
#include "fakes/capture/synthetic_camera.h"
#include "platform/capture/video_output.h"

namespace capture {
namespace {

// A snapshot of what a configuration can change, with the width standing for the whole format. The
// doubles are compared exactly, which is right here because a refused lock must leave them
// untouched, not merely close.
struct Settings {
    double minDuration, maxDuration, zoom, exposure, iso;
    int width;
    bool operator==(const Settings&) const = default;
};

Settings settingsOf(const Camera& c) {
    return {c.activeMinFrameDuration(), c.activeMaxFrameDuration(), c.zoomFactor(), c.exposureDuration(), c.iso(),
            c.activeFormat().width};
}

TEST(ConfigurationLock, RefusedLockChangesNothing) {
    struct Case {
        const char* name;
        std::function<void(SyntheticCamera&, std::unique_ptr<Camera::Configuration>&)> setUp;
        const char* reason;
    };
    const Case cases[] = {
        {"refused by the camera", [](SyntheticCamera& c, auto&) { c.refuseLocks("device busy"); }, "device busy"},
        {"held elsewhere", [](SyntheticCamera& c, auto& held) { held = c.lockForConfiguration(); }, "locked"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        auto camera = SyntheticCamera::make({});
        // Lives until the end of the loop body, so in the second case the first lock is still held
        // when the test asks for another. Being declared after the camera, it is also released
        // before the test's own camera pointer goes.
        std::unique_ptr<Camera::Configuration> held;
        k.setUp(*camera, held);
        const Settings before = settingsOf(*camera);
        std::string error;
        auto lock = camera->lockForConfiguration(&error);
        EXPECT_EQ(lock, nullptr);
        EXPECT_NE(error.find(k.reason), std::string::npos) << error;
        EXPECT_EQ(settingsOf(*camera), before);
    }
}

TEST(ConfigurationLock, IsGrantedAgainOnceReleased) {
    auto camera = SyntheticCamera::make({});
    { auto lock = camera->lockForConfiguration(); ASSERT_NE(lock, nullptr); }
    // The lock granted here is a temporary, released at the end of the statement; the one above
    // went with its braces.
    EXPECT_NE(camera->lockForConfiguration(), nullptr);
}

// The two durations are set by separate calls, and each can succeed alone. With 25 fps refused by
// the camera, the maximum moves to 1/25 while the minimum stays at 1/30, so a failed pair can
// still leave one half changed.
TEST(ConfigurationLock, FrameDurationsPinTheRateOrRefuseWithoutChange) {
    struct Case {
        const char* name;
        double rate;
        const char* cameraRefusal;
        bool ok;
        double expectMin, expectMax;
    };
    const Case cases[] = {
        {"pinned at 25", 25, "", true, 1.0 / 25, 1.0 / 25},
        {"240 offered", 240, "", true, 1.0 / 240, 1.0 / 240},
        {"not offered by the format", 500, "", false, 1.0 / 30, 1.0 / 30},
        // The maximum alone asks nothing of the camera; the refused minimum keeps it at 30.
        {"refused by the camera", 25, "camera refused 25 fps", false, 1.0 / 30, 1.0 / 25},
        {"not a number", NAN, "", false, 1.0 / 30, 1.0 / 30},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        auto camera = SyntheticCamera::make({});
        camera->refuseRates(k.cameraRefusal);
        auto lock = camera->lockForConfiguration();
        ASSERT_NE(lock, nullptr);
        std::string e1, e2;
        // Both calls are made before either is judged, so the durations checked below show the
        // combined effect even when one of them fails.
        const bool a = lock->setActiveMaxFrameDuration(1 / k.rate, &e1);
        const bool b = lock->setActiveMinFrameDuration(1 / k.rate, &e2);
        EXPECT_EQ(a && b, k.ok) << e1 << " / " << e2;
        if (!k.ok) {
            // At least one of the two must give a reason; which one depends on the case, so
            // neither is singled out.
            EXPECT_FALSE(e1.empty() && e2.empty());
        }
        EXPECT_DOUBLE_EQ(camera->activeMinFrameDuration(), k.expectMin);
        EXPECT_DOUBLE_EQ(camera->activeMaxFrameDuration(), k.expectMax);
    }
}

TEST(ConfigurationLock, FormatChangeResetsTheRateAndARefusalKeepsTheOldFormat) {
    auto camera = SyntheticCamera::make({});
    const auto formats = camera->formats();
    ASSERT_EQ(formats.size(), 2u);
    auto lock = camera->lockForConfiguration();
    // Moves the rate off its default first, so that the checks can tell a kept rate (1/25) from a
    // reset one (1/240).
    ASSERT_TRUE(lock->setActiveMinFrameDuration(1.0 / 25));
    camera->refuseFormats("camera refused 640x360");
    std::string error;
    EXPECT_FALSE(lock->setActiveFormat(formats[1], &error));
    EXPECT_EQ(error, "camera refused 640x360");
    EXPECT_EQ(camera->activeFormat().width, 1280);
    EXPECT_DOUBLE_EQ(camera->activeMinFrameDuration(), 1.0 / 25);

    camera->refuseFormats("");
    EXPECT_TRUE(lock->setActiveFormat(formats[1]));
    EXPECT_EQ(camera->activeFormat().width, 640);
    EXPECT_DOUBLE_EQ(camera->activeMinFrameDuration(), 1.0 / 240);

    // Differs from an offered format in its width alone, which is enough for it to be refused and
    // for the 640 wide format to stay active.
    Format unknown = formats[0];
    unknown.width = 4000;
    EXPECT_FALSE(lock->setActiveFormat(unknown, &error));
    EXPECT_EQ(camera->activeFormat().width, 640);
}

TEST(ConfigurationLock, ZoomIsKeptWithinTheFormatsRange) {
    auto camera = SyntheticCamera::make({});
    auto lock = camera->lockForConfiguration();
    // Zoom outside the range is clamped and still reported as success: 50 becomes 4 and 0.5
    // becomes 1. The order helps, as 0.5 is asked while the zoom is 4, so a result of 1 can't be
    // an old value left in place.
    const std::pair<double, double> cases[] = {{2, 2}, {50, 4}, {0.5, 1}, {1, 1}};
    for (auto [asked, granted] : cases) {
        EXPECT_TRUE(lock->setZoomFactor(asked));
        EXPECT_DOUBLE_EQ(camera->zoomFactor(), granted) << asked;
    }
    // NaN has no nearest value in the range, so it is refused and the last zoom is kept.
    EXPECT_FALSE(lock->setZoomFactor(NAN));
    EXPECT_DOUBLE_EQ(camera->zoomFactor(), 1);
}

TEST(CustomExposure, IsLimitedToTheFormatAndCompletesOnce) {
    auto camera = SyntheticCamera::make({});
    auto lock = camera->lockForConfiguration();
    int calls = 0;
    // Starts at a value no completion reports, so the 0 expected below must have come from the
    // callback.
    double when = -1;
    // Not streaming: the setting is in force at once.
    ASSERT_TRUE(lock->setCustomExposure(1e-6, 99999, [&](double t) { ++calls; when = t; }));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(when, 0);
    // The request of a microsecond is raised to the shortest exposure, 1/8000 s, and the ISO of
    // 99999 is lowered to 1600; neither makes the call fail.
    EXPECT_DOUBLE_EQ(camera->exposureDuration(), 1.0 / 8000);
    EXPECT_DOUBLE_EQ(camera->iso(), 1600);
}

TEST(CustomExposure, CompletesWithTheNextFrameOrAtStop) {
    SyntheticScene scene;
    // Frame times start at 100, which sets them apart from the 0 reported when the camera isn't
    // streaming.
    scene.startTime = 100;
    auto camera = SyntheticCamera::make(scene);
    auto out = std::make_shared<VideoFrameOutput>();
    std::atomic<int> frames = 0;
    out->setHandlers([&](const image::FramePtr&) { ++frames; });
    Session session;
    session.addInput(camera);
    session.addOutput(out);
    ASSERT_TRUE(session.start());
    while (frames.load() < 3) std::this_thread::yield();

    std::mutex m;
    std::condition_variable cv;
    // Keeps every reported time instead of the last one, so that a second completion would show in
    // its size.
    std::vector<double> done;
    auto lock = camera->lockForConfiguration();
    ASSERT_TRUE(lock->setCustomExposure(1.0 / 250, 400, [&](double t) {
        std::lock_guard l(m);
        done.push_back(t);
        cv.notify_all();
    }));
    {
        std::unique_lock l(m);
        // The predicate covers a completion that arrives before the wait begins, and the time
        // limit turns a missing one into a failure instead of a hang.
        ASSERT_TRUE(cv.wait_for(l, std::chrono::seconds(10), [&] { return !done.empty(); }));
    }
    EXPECT_GT(done[0], 100);  // a frame time
    // At 30 fps a frame time is a whole number of thirtieths after 100: 100.1 gives 3. The small
    // addition keeps a product rounded to just under 3 from leaving a remainder near 1.
    EXPECT_EQ(std::fmod((done[0] - 100) * 30 + 1e-6, 1.0) < 1e-3, true);
    session.stop();
    // Stopping must not complete the setting a second time. The list is read without the mutex,
    // which relies on stop() having ended the callbacks.
    EXPECT_EQ(done.size(), 1u);
}

TEST(ExposureTargetOffset, IsTheMeanLumaAgainstMidGreyInEv) {
    // The offset is log2(luma / 118), so doubling to 236 gives 1 and halving to 59 gives -1. Black
    // would give minus infinity; it counts as 0.5 instead, about -7.88.
    const std::pair<int, double> cases[] = {{118, 0}, {236, 1}, {59, -1}, {0, std::log2(0.5 / 118)}};
    for (auto [luma, ev] : cases) {
        auto f = image::Frame::nv12(1280, 720, std::vector<uint8_t>(1280 * 720, static_cast<uint8_t>(luma)), 1280,
                                    std::vector<uint8_t>(1280 * 360, 128), 1280, 0);
        EXPECT_NEAR(meteredTargetOffset(*f), ev, 1e-9) << luma;
    }
    // Without pixels there is nothing to meter, and the answer is the neutral 0.
    EXPECT_EQ(meteredTargetOffset(*image::Frame::withoutPixels(1)), 0);

    // The camera meters what it delivers: the synthetic scene is mostly its 70..149 background.
    SyntheticScene scene;
    // With two frames at most, the last frame seen by the handler is also the last one the camera
    // metered, so the two offsets can be compared exactly.
    scene.frameLimit = 2;
    auto camera = SyntheticCamera::make(scene);
    auto out = std::make_shared<VideoFrameOutput>();
    std::atomic<int> frames = 0;
    std::atomic<double> metered = 99;
    // The offset is stored before the count goes up; once the loop below sees 2, the second
    // frame's value is in place.
    out->setHandlers([&](const image::FramePtr& f) { metered = meteredTargetOffset(*f); ++frames; });
    Session session;
    session.addInput(camera);
    session.addOutput(out);
    ASSERT_TRUE(session.start());
    while (frames.load() < 2) std::this_thread::yield();
    session.stop();
    EXPECT_DOUBLE_EQ(camera->exposureTargetOffset(), metered.load());
    // A background spread evenly over 70 to 149 averages 109.5, and log2(109.5 / 118) is about
    // -0.11; the tolerance leaves room for the rest of the scene.
    EXPECT_NEAR(camera->exposureTargetOffset(), 0, 0.3);
}

TEST(RuntimeFailure, ReportsTheErrorStopsFramesAndRefusesLaterUse) {
    auto camera = SyntheticCamera::make({});
    camera->failAfter(5, "camera unplugged");
    auto out = std::make_shared<VideoFrameOutput>();
    std::atomic<int> frames = 0;
    out->setHandlers([&](const image::FramePtr&) { ++frames; });
    Session session;
    std::mutex m;
    std::condition_variable cv;
    std::string reported;
    session.setRuntimeErrorHandler([&](const std::string& why) {
        std::lock_guard l(m);
        reported = why;
        cv.notify_all();
    });
    session.addInput(camera);
    session.addOutput(out);
    ASSERT_TRUE(session.start());
    {
        std::unique_lock l(m);
        ASSERT_TRUE(cv.wait_for(l, std::chrono::seconds(10), [&] { return !reported.empty(); }));
    }
    EXPECT_EQ(reported, "camera unplugged");
    // Checked before stop() is called: the failure alone must end the running state.
    EXPECT_FALSE(session.isRunning());
    session.stop();
    EXPECT_EQ(frames.load(), 5);
    std::string error;
    // The failure is lasting: after it the camera can be neither configured nor started again.
    EXPECT_EQ(camera->lockForConfiguration(&error), nullptr);
    EXPECT_NE(error.find("disconnected"), std::string::npos);
    EXPECT_FALSE(session.start(&error));
}

TEST(Session, TakesOneInputAndSwapsItWithinAConfiguration) {
    auto a = SyntheticCamera::make({}, Role::wide, "a");
    auto b = SyntheticCamera::make({}, Role::ultraWide, "b");
    Session session;
    EXPECT_FALSE(session.start());  // no input
    ASSERT_TRUE(session.addInput(a));
    EXPECT_FALSE(session.canAddInput(b));
    EXPECT_FALSE(session.addInput(b));
    ASSERT_TRUE(session.start());
    EXPECT_TRUE(a->isStreaming());
    // The session takes a single input, so the old one has to be removed before the new one is
    // added. Grouping both steps lets the running session change cameras at the commit without
    // being stopped.
    session.beginConfiguration();
    session.removeInputs();
    ASSERT_TRUE(session.addInput(b));
    ASSERT_TRUE(session.commitConfiguration());
    EXPECT_FALSE(a->isStreaming());
    EXPECT_TRUE(b->isStreaming());
    EXPECT_TRUE(session.isRunning());
    session.stop();
    EXPECT_FALSE(b->isStreaming());
}

}  // namespace
}  // namespace capture
