// The exposure control on a capture camera (the synthetic scene camera).
#include <gtest/gtest.h>

#include <cmath>

#include "kit/camera_exposure.h"
#include "live/custom_exposure.h"
#include "fakes/capture/synthetic_camera.h"
#include "platform/core/log.h"

namespace {

TEST(CameraExposureTest, ReadsTheActiveFormatAndSetsThroughTheLock) {
    auto camera = capture::SyntheticCamera::make();
    kit::CameraExposure device(camera);
    live::CustomExposure exposure;
    exposure.setupExposure(&device);
    EXPECT_EQ(exposure.expParam.minISO, camera->activeFormat().minISO);
    EXPECT_EQ(exposure.expParam.maxISO, camera->activeFormat().maxISO);
    // For a lowest ISO of 25 this gives 9.9658 - 4.6439 = 5.3219, the log2(40) that the program
    // line's tests expect.
    EXPECT_NEAR(exposure.expParam.minBv, 9.965784284662087 - std::log2(camera->activeFormat().minISO), 1e-12);

    std::string error;
    // setupExposure takes the lock too, so this also needs it to have given the lock back.
    ASSERT_TRUE(device.lockForConfiguration(&error)) << error;
    device.setCustomExposure(1.0 / 250, 200);
    device.unlockForConfiguration();
    EXPECT_NEAR(camera->exposureDuration(), 1.0 / 250, 1e-9);
    EXPECT_NEAR(camera->iso(), 200, 1e-6);
    // The lock was given back: the next one is granted.
    ASSERT_TRUE(device.lockForConfiguration(&error)) << error;
    device.unlockForConfiguration();
}

// The first setup runs while locks are granted, so the second one meets a camera already set up
// and only the refusal differs. The duration is compared exactly because a refused setup must not
// write it at all, and the camera's own reason has to reach the log.
TEST(CameraExposureTest, RefusedLockLeavesTheExposure) {
    auto camera = capture::SyntheticCamera::make();
    kit::CameraExposure device(camera);
    live::CustomExposure exposure;
    exposure.setupExposure(&device);
    camera->refuseLocks("in use");
    const double before = camera->exposureDuration();
    // Stands before the second setup so that it catches the message logged there.
    qlog::Capture log;
    exposure.setupExposure(&device);
    EXPECT_TRUE(log.contains("in use"));
    EXPECT_EQ(camera->exposureDuration(), before);
}

}  // namespace
