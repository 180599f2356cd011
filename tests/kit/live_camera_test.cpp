// Lens, zoom, field-of-view factor and frame rate on cameras found by role.
#include <gtest/gtest.h>

#include <cmath>

#include "kit/live_camera.h"
#include "fakes/capture/synthetic_camera.h"
#include "platform/core/log.h"

namespace {

using capture::Role;

// Builds a synthetic camera for one role with the given field of view in degrees.
std::shared_ptr<capture::SyntheticCamera> cameraOf(Role role, double fov) {
    capture::SyntheticScene scene;
    scene.fieldOfView = fov;
    scene.lossless = false;  // real time: the test's idle handler is never waited for
    return capture::SyntheticCamera::make(scene, role, capture::roleName(role));
}

// Width of the view at distance 1, from the full angle in degrees: dividing by 360 instead of 180
// also halves the angle. For 62 degrees this is 2 x tan(31°), about 1.20.
double factor(double fov) { return 2 * std::tan(fov * M_PI / 360); }

// The flags say which extra cameras exist besides the wide one; role and zoom are what selecting
// the lens should give.
struct LensCase {
    const char* name;
    bool ultraWide, tele;
    int lens;
    Role role;
    double zoom;
};

TEST(LiveCameraTest, LensChoosesCameraZoomAndFactor) {
    const LensCase cases[] = {
        {"normal", true, true, 1, Role::wide, 1},
        {"tele", true, true, 2, Role::tele, 1},
        {"tele without tele camera", false, false, 2, Role::wide, 2},
        {"wide", true, true, 0, Role::ultraWide, 1},
        {"wide without ultra-wide camera", false, true, 0, Role::wide, 1},
        {"unknown lens", true, true, 7, Role::wide, 1},
    };
    // Indexed by the numeric value of Role, so the order must stay wide, ultra-wide, tele.
    const double fovs[] = {62, 104, 34};  // by role
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        capture::DiscoveredCameras found;
        found.cameras.push_back(cameraOf(Role::wide, fovs[0]));
        if (c.ultraWide) found.cameras.push_back(cameraOf(Role::ultraWide, fovs[1]));
        if (c.tele) found.cameras.push_back(cameraOf(Role::tele, fovs[2]));
        kit::LiveCamera camera;
        ASSERT_TRUE(camera.setup(found, [](const image::FramePtr&) {}, {}));
        EXPECT_EQ(camera.hasWide(), c.ultraWide);
        EXPECT_EQ(camera.hasTele(), c.tele);
        const double fov = camera.selectLens(c.lens);
        EXPECT_EQ(camera.currentCamera()->role(), c.role);
        EXPECT_DOUBLE_EQ(camera.currentCamera()->zoomFactor(), c.zoom);
        // Digital zoom divides the factor: lens 2 without a tele camera gives about 1.20 / 2 =
        // 0.60 on the wide camera.
        EXPECT_NEAR(fov, factor(fovs[int(c.role)]) / c.zoom, 1e-12);
        EXPECT_DOUBLE_EQ(camera.camFov(), fov);
    }
}

TEST(LiveCameraTest, DigitalZoomIsForgottenWhenAnotherLensComesBetween) {
    capture::DiscoveredCameras found;
    found.cameras = {cameraOf(Role::wide, 62), cameraOf(Role::ultraWide, 104)};
    kit::LiveCamera camera;
    ASSERT_TRUE(camera.setup(found, [](const image::FramePtr&) {}, {}));
    // There is no tele camera here, so lens 2 is the wide camera at zoom 2.
    EXPECT_NEAR(camera.selectLens(2), factor(62) / 2, 1e-12);
    EXPECT_NEAR(camera.selectLens(0), factor(104), 1e-12);
    // Half the wide factor again, not a quarter: the zoom does not build up over repeated
    // selections.
    EXPECT_NEAR(camera.selectLens(2), factor(62) / 2, 1e-12);
    // Going straight from zoom 2 to lens 1 on the same camera must bring the zoom back to 1.
    EXPECT_NEAR(camera.selectLens(1), factor(62), 1e-12);
}

TEST(LiveCameraTest, TheGrantedFrameRateIsUsedAndLogged) {
    auto base = cameraOf(Role::wide, 62);
    capture::DiscoveredCameras found;
    found.cameras = {base};
    kit::LiveCamera camera;
    ASSERT_TRUE(camera.setup(found, [](const image::FramePtr&) {}, {}));
    qlog::Capture log;
    EXPECT_DOUBLE_EQ(camera.setFrameRate(25), 25);
    // From here on a request for 15 is turned down, and the caller gets the 25 still in force
    // instead of the rate it asked for.
    base->refuseRates("the sensor runs at 25 only");
    EXPECT_DOUBLE_EQ(camera.setFrameRate(15), 25);
    EXPECT_DOUBLE_EQ(camera.frameRate(), 25);
    EXPECT_TRUE(log.contains("granted 25"));
    // A camera that cannot be locked also keeps its rate, and the reason given must appear in the
    // log.
    base->refuseLocks("busy");
    EXPECT_DOUBLE_EQ(camera.setFrameRate(30), 25);
    EXPECT_TRUE(log.contains("busy"));
}

TEST(LiveCameraTest, WithoutABaseCameraThereIsNoPictureAndNothingFails) {
    capture::DiscoveredCameras found;
    // A tele camera alone does not count as a base camera, so setup() fails even though the list
    // is not empty.
    found.cameras = {cameraOf(Role::tele, 34)};
    kit::LiveCamera camera;
    qlog::Capture log;
    EXPECT_FALSE(camera.setup(found, [](const image::FramePtr&) {}, {}));
    EXPECT_TRUE(log.contains("camera: no back camera found"));
    EXPECT_FALSE(camera.hasCamera());
    EXPECT_DOUBLE_EQ(camera.setFrameRate(30), 0);
    // Without a camera the factor is a fixed 1.4, so callers still get a usable non-zero number,
    // while the frame rate is 0.
    EXPECT_DOUBLE_EQ(camera.selectLens(2), 1.4);
}

}  // namespace
