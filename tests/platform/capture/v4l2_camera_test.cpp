/*
 * Runs the V4L2 camera against a fake device that is told which modes, rates, frame stamps and
 * failures to produce, so no hardware is needed. The negotiation and open tests compare what the
 * camera reports with what the device was actually set to, since the two can differ when a driver
 * answers with something else. The streaming tests put a session and a frame collector behind the
 * camera and read the frames once the session has stopped. Limits and unplugging are set on the
 * fake before the camera is opened, while refusals of a later change are set after it, so that
 * opening still succeeds.
 */
#include <atomic>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <thread>
#include <condition_variable>
#include <gtest/gtest.h>
#include <linux/videodev2.h>
#include <mutex>
#include <vector>

#include "fakes/capture/fake_v4l2_device.h"
#include "platform/capture/session.h"
#include "platform/capture/v4l2_camera.h"
#include "platform/capture/video_output.h"
#include "frame_collector.h"

namespace capture {
namespace {

using PF = PixelFormat;

// Returns null with the reason in error when the camera cannot be opened. The camera goes on using
// the device after this call, so each test declares the device first and it is destroyed last.
std::shared_ptr<V4l2Camera> openFake(FakeV4l2Device& device, std::string* error = nullptr) {
    return V4l2Camera::open(device, "/dev/video0", Role::wide, 68, error);
}

// Size is decided before rate, and rate before conversion cost: in the first case YUYV at 640x480
// also reaches 30 fps, yet MJPEG wins because it has the preset size.
TEST(V4l2Negotiation, ChoosesThePresetSizeAtTheHighestRateAndTheCheapestConversion) {
    struct Case {
        const char* name;
        std::vector<FakeMode> modes;
        std::string fourcc;
        int width, height, rate;
        // For 640x480 the picture fills 960 of the preset's 1280 columns, so the angle is 2 *
        // atan(tan(34°) * 1280 / 960), about 83.93 degrees. A 16:9 mode has no bars and keeps 68.
        double fieldOfView;  // of the preset frame: the 68 degrees of the picture, widened by any bars
    };
    const Case cases[] = {
        {"MJPEG is faster at 1280x720",
         {{PF::yuyv, 1280, 720, {10, 5}}, {PF::mjpeg, 1280, 720, {15, 30}}, {PF::yuyv, 640, 480, {30}}},
         "mjpeg", 1280, 720, 30, 68},
        {"equal rates: YUYV needs no decoding",
         {{PF::mjpeg, 1280, 720, {30}}, {PF::yuyv, 1280, 720, {30}}}, "yuyv", 1280, 720, 30, 68},
        {"no preset: the smallest larger mode", {{PF::mjpeg, 640, 480, {30}}, {PF::mjpeg, 2560, 1440, {30}},
                                                 {PF::mjpeg, 1920, 1080, {30}}}, "mjpeg", 1920, 1080, 30, 68},
        {"only smaller modes: the largest", {{PF::yuyv, 320, 240, {30}}, {PF::yuyv, 640, 480, {30}}}, "yuyv", 640,
         480, 30, 83.93292},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        FakeV4l2Device device(k.modes);
        std::string error;
        auto camera = openFake(device, &error);
        ASSERT_NE(camera, nullptr) << error;
        EXPECT_EQ(device.fourcc(), k.fourcc);
        EXPECT_EQ(device.width(), k.width);
        EXPECT_EQ(device.height(), k.height);
        EXPECT_EQ(device.rate(), k.rate);
        const Format active = camera->activeFormat();
        EXPECT_EQ(active.width, k.width);
        EXPECT_DOUBLE_EQ(camera->activeMinFrameDuration(), 1.0 / k.rate);
        EXPECT_NEAR(active.fieldOfView, k.fieldOfView, 1e-4);
        // One format is listed per mode, however many rates it has: the first case has five rates
        // in three modes and gives three formats.
        EXPECT_EQ(camera->formats().size(), k.modes.size());
    }
}

// The device names its rates as 5, 30, 10, so the order 30, 10, 5 can only come from sorting.
TEST(V4l2Negotiation, ListsRatesFastestFirst) {
    FakeV4l2Device device({{PF::yuyv, 1280, 720, {5, 30, 10}}});
    auto camera = openFake(device);
    ASSERT_NE(camera, nullptr);
    const auto rates = camera->activeFormat().rates;
    ASSERT_EQ(rates.size(), 3u);
    EXPECT_EQ(rates[0].maxRate, 30);
    EXPECT_EQ(rates[2].maxRate, 5);
    EXPECT_TRUE(camera->activeFormat().supportsRate(10));
    EXPECT_FALSE(camera->activeFormat().supportsRate(25));
}

// A change of rate either takes effect exactly or leaves the camera at the 30 fps it opened with.
TEST(V4l2Negotiation, RateChoiceAndRefusals) {
    struct Case {
        const char* name;
        int asked;
        int cameraGrants;  // 0: what is asked, if offered
        bool ok;
        int runningAfter;
        const char* errorPart;
    };
    const Case cases[] = {
        {"offered rate", 15, 0, true, 15, ""},
        {"rate not offered", 25, 0, false, 30, "25 fps is not offered"},
        {"camera grants another rate", 15, 20, false, 30, "runs at 20 fps"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        FakeV4l2Device device({{PF::yuyv, 1280, 720, {30, 15, 5}}});
        auto camera = openFake(device);
        ASSERT_NE(camera, nullptr);
        // Set after opening, and for the asked rate only, so the camera still starts at 30 fps.
        if (k.cameraGrants) device.grantRate(k.asked, k.cameraGrants);
        auto lock = camera->lockForConfiguration();
        std::string error;
        // The second call is made only if the first succeeds, so the error checked below comes
        // from the call that failed.
        const bool ok = lock->setActiveMaxFrameDuration(1.0 / k.asked, &error) &&
                        lock->setActiveMinFrameDuration(1.0 / k.asked, &error);
        EXPECT_EQ(ok, k.ok);
        // The accepted case has an empty errorPart, which is found in any string, so this line
        // checks the refusals only.
        EXPECT_NE(error.find(k.errorPart), std::string::npos) << error;
        // When 20 fps is granted for 15, the device itself must be back at 30, not just the
        // camera's record of it.
        EXPECT_EQ(device.rate(), k.runningAfter);
        EXPECT_DOUBLE_EQ(camera->activeMinFrameDuration(), 1.0 / k.runningAfter);
    }
}

TEST(V4l2Negotiation, RefusedFormatIsReportedAndTheOldModeKept) {
    FakeV4l2Device device({{PF::yuyv, 1280, 720, {30}}, {PF::mjpeg, 1280, 720, {30}}, {PF::yuyv, 640, 480, {30}}});
    auto camera = openFake(device);
    ASSERT_NE(camera, nullptr);
    ASSERT_EQ(device.fourcc(), "yuyv");
    device.grantFormat(PF::yuyv, 640, 480);  // the driver "adjusts" whatever is asked
    const auto formats = camera->formats();
    // The result is dereferenced unchecked, which relies on the MJPEG mode given to the device
    // above.
    const auto mjpeg = *std::find_if(formats.begin(), formats.end(),
                                     [](const Format& f) { return f.pixelFormat == PF::mjpeg; });
    auto lock = camera->lockForConfiguration();
    std::string error;
    EXPECT_FALSE(lock->setActiveFormat(mjpeg, &error));
    EXPECT_NE(error.find("refused 1280x720 mjpeg"), std::string::npos) << error;
    EXPECT_NE(error.find("640x480"), std::string::npos) << error;
    EXPECT_EQ(camera->activeFormat().pixelFormat, PF::yuyv);
    EXPECT_EQ(device.width(), 640);  // the fake keeps granting 640x480; the camera stays on its own record
}

// An openErrno of 0 means the device opens and the failure comes later, in negotiation; the
// caller's openErrno then stays 0, which tells the two kinds of failure apart.
TEST(V4l2Open, ReportsWhyACameraCannotBeUsed) {
    struct Case {
        const char* name;
        int openErrno;
        std::vector<FakeMode> modes;
        const char* errorPart;
    };
    const Case cases[] = {
        {"permission", EACCES, {{PF::yuyv, 1280, 720, {30}}}, "Permission denied"},
        {"absent", ENOENT, {{PF::yuyv, 1280, 720, {30}}}, "No such file"},
        {"refuses its own best mode", 0, {{PF::yuyv, 1280, 720, {30}}}, "refused"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        FakeV4l2Device device(k.modes);
        if (k.openErrno) device.failOpen(k.openErrno);
        else device.grantFormat(PF::mjpeg, 320, 240);
        // Calls open directly because openFake has no way to pass the errno out.
        std::string error;
        int openErrno = 0;
        EXPECT_EQ(V4l2Camera::open(device, "/dev/video0", Role::wide, 60, &error, &openErrno), nullptr);
        EXPECT_NE(error.find(k.errorPart), std::string::npos) << error;
        EXPECT_EQ(openErrno, k.openErrno);
    }
}

TEST(V4l2Streaming, ConvertsEachPixelFormatToPresetNv12WithTheDriversTimeStamps) {
    struct Case {
        const char* name;
        FakeMode mode;
        int tolerance;
        bool videoRange;  // YUYV arrives in video range and is stretched to full range
    };
    const Case cases[] = {
        {"YUYV", {PF::yuyv, 1280, 720, {30}}, 1, true},
        {"MJPEG", {PF::mjpeg, 1280, 720, {30}}, 4, false},
        {"NV12", {PF::nv12, 1280, 720, {30}}, 0, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        FakeV4l2Device device({k.mode});
        device.limitFrames(6);
        auto camera = openFake(device);
        ASSERT_NE(camera, nullptr);
        FrameCollector c(camera);
        ASSERT_TRUE(c.session.start());
        // Stopped only once each frame is delivered or dropped: a frame still on its way when the
        // session stops is let go uncounted.
        while (c.out->deliveredFrames() + c.out->droppedFrames() < 6 && c.failure().empty())
            std::this_thread::yield();
        c.session.stop();
        EXPECT_EQ(device.framesDequeued(), 6);
        EXPECT_EQ(c.error, "");
        ASSERT_FALSE(c.frames.empty());
        EXPECT_EQ(c.out->deliveredFrames() + c.out->droppedFrames(), 6u);
        double last = 0;
        for (const auto& f : c.frames) {
            ASSERT_TRUE(f->isPreset());
            // The stamp the driver gave: 100 s + n / 30, on the monotonic clock.
            const double n = (f->time() - FakeV4l2Device::kFirstStamp) * 30;
            EXPECT_NEAR(n, std::round(n), 1e-4);
            EXPECT_GT(f->time(), last);
            last = f->time();
        }
        const auto& f = *c.frames.back();
        for (int x : {0, 100, 640, 1279}) {
            const int v = FakeV4l2Device::lumaAt(x);
            // Video range 16..235 becomes 0..255: a luma of 126 gives 110 * 255 / 219 = 128.08, so
            // 128 is expected. NV12 has tolerance 0 because its luma must arrive unchanged, while
            // JPEG coding is lossy.
            const int expect = k.videoRange ? static_cast<int>(std::lround((v - 16) * 255.0 / 219.0)) : v;
            EXPECT_NEAR(f.luma()[360 * f.lumaRowBytes() + x], expect, k.tolerance) << x;
        }
    }
}

TEST(V4l2Streaming, SmallerModeArrivesScaledIntoThePreset) {
    FakeV4l2Device device({{PF::yuyv, 640, 480, {30}}});
    device.limitFrames(2);
    auto camera = openFake(device);
    ASSERT_NE(camera, nullptr);
    FrameCollector c(camera);
    ASSERT_TRUE(c.session.start());
    ASSERT_TRUE(c.waitFor(1));
    c.session.stop();
    const auto& f = *c.frames.front();
    EXPECT_TRUE(f.isPreset());
    // The bar is (1280 - 960) / 2 = 160 columns wide, so column 10 lies in it and column 640 is
    // the middle of the picture.
    EXPECT_EQ(f.luma()[360 * 1280 + 10], 0);  // black bar left of the 960-wide picture
    EXPECT_NE(f.luma()[360 * 1280 + 640], 0);
}

TEST(V4l2Streaming, UnplugMidStreamIsReportedAndEndsTheStream) {
    FakeV4l2Device device({{PF::yuyv, 1280, 720, {30}}});
    device.unplugAfter(4);
    auto camera = openFake(device);
    ASSERT_NE(camera, nullptr);
    FrameCollector c(camera);
    ASSERT_TRUE(c.session.start());
    {
        // The error is set on another thread, so it is awaited under the collector's mutex. The
        // block lets go of the mutex before the session is stopped.
        std::unique_lock l(c.m);
        ASSERT_TRUE(c.cv.wait_for(l, std::chrono::seconds(10), [&] { return !c.error.empty(); }));
    }
    EXPECT_EQ(c.error, "camera /dev/video0 was disconnected");
    // Checked before stop is called: the disconnection alone has to end the session.
    EXPECT_FALSE(c.session.isRunning());
    c.session.stop();  // joins; nothing hangs
    // At most 4, not exactly 4, because a frame still on its way when the stream ends is not
    // counted.
    EXPECT_LE(c.out->deliveredFrames() + c.out->droppedFrames(), 4u);
    std::string error;
    // The disconnection is lasting: the same camera object can be neither configured nor started
    // again.
    EXPECT_EQ(camera->lockForConfiguration(&error), nullptr);
    EXPECT_NE(error.find("disconnected"), std::string::npos);
    EXPECT_FALSE(c.session.start(&error));
}

TEST(V4l2Streaming, RateChangeWhileStreamingRestartsTheStream) {
    FakeV4l2Device device({{PF::yuyv, 1280, 720, {30, 15}}});
    auto camera = openFake(device);
    ASSERT_NE(camera, nullptr);
    FrameCollector c(camera);
    ASSERT_TRUE(c.session.start());
    ASSERT_TRUE(c.waitFor(2));
    {
        auto lock = camera->lockForConfiguration();
        ASSERT_TRUE(lock->setActiveMinFrameDuration(1.0 / 15));
    }
    EXPECT_EQ(device.rate(), 15);
    // One start comes from the session and one from the rate change, which stops the stream and
    // starts it anew.
    EXPECT_EQ(device.streamStarts(), 2);
    // Counted after the change, so the wait below needs further frames to arrive without the
    // session being started again.
    const size_t before = c.count();
    ASSERT_TRUE(c.waitFor(before + 2));
    c.session.stop();
    EXPECT_FALSE(device.streaming());
}

TEST(V4l2Exposure, SetsManualExposureAndGainAsIso) {
    FakeV4l2Device device({{PF::yuyv, 1280, 720, {30}}});
    auto camera = openFake(device);
    ASSERT_NE(camera, nullptr);
    ASSERT_TRUE(camera->isCustomExposureSupported());
    const Format f = camera->activeFormat();
    // The fake's limits in 100 us units: 1e-4 s is one unit and 0.5 s is 5000.
    EXPECT_DOUBLE_EQ(f.minExposure, 1e-4);
    EXPECT_DOUBLE_EQ(f.maxExposure, 0.5);
    EXPECT_EQ(f.minISO, 100);
    EXPECT_EQ(f.maxISO, 1600);
    auto lock = camera->lockForConfiguration();
    bool done = false;
    ASSERT_TRUE(lock->setCustomExposure(1.0 / 500, 850, [&](double) { done = true; }));
    // Checked with no wait, so the completion handler must have run before setCustomExposure
    // returned.
    EXPECT_TRUE(done);
    // Manual mode has to be on for the absolute exposure time to have effect.
    EXPECT_EQ(device.control(V4L2_CID_EXPOSURE_AUTO), V4L2_EXPOSURE_MANUAL);
    EXPECT_EQ(device.control(V4L2_CID_EXPOSURE_ABSOLUTE), 20);  // 100 us units
    // The exact value is 127.5, which rounds up to 128.
    EXPECT_EQ(device.control(V4L2_CID_GAIN), 128);              // (850 - 100) / 1500 of 0..255
    // The ISO asked for is reported, not one worked back from the rounded gain, which would be
    // about 853.
    EXPECT_DOUBLE_EQ(camera->iso(), 850);
}

TEST(V4l2Exposure, WithoutAnExposureControlThereIsNoCustomExposure) {
    FakeV4l2Device device({{PF::yuyv, 1280, 720, {30}}});
    device.withControls(false, false);
    auto camera = openFake(device);
    ASSERT_NE(camera, nullptr);
    EXPECT_FALSE(camera->isCustomExposureSupported());
    auto lock = camera->lockForConfiguration();
    std::string error;
    // Both values lie within the limits of the test above, so the refusal is due to the absent
    // control and not to the range.
    EXPECT_FALSE(lock->setCustomExposure(0.01, 100, nullptr, &error));
    EXPECT_NE(error.find("no custom exposure"), std::string::npos);
}

}  // namespace
}  // namespace capture
