/*
 * Checks how cameras are found, how permission to use them is worked out, and how platform
 * settings become the camera settings that both rely on. A fake video device stands in for the
 * hardware, and the error number given to it decides whether a camera is present, absent or
 * forbidden. Discovery turns these answers into a camera device, a movie played as a camera or
 * nothing, along with a list of problems. The last test covers the step before that, from
 * environment variables to camera settings.
 */
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

#include "platform/capture/authorization.h"
#include "platform/capture/discovery.h"
#include "fakes/capture/fake_camera_access.h"
#include "fakes/capture/fake_v4l2_device.h"
#include "platform/capture/movie_file_camera.h"
#include "platform/media/movie_writer.h"
#include "platform/settings/platform_settings.h"
#include "support/test_env.h"

namespace capture {
namespace {

std::string demoClip() {
    // Written on first use and then shared by every case in the process, since the initialiser of
    // a local static runs once.
    static const std::string path = [] {
        const auto p = (testenv::freshDir("demo") / "demo.mov").string();
        media::MovieWriter::Options options;
        options.codec = media::MovieWriter::Codec::mjpeg;
        auto writer = media::MovieWriter::create(p, options);
        for (int i = 0; i < 3; ++i) {
            auto f = image::Frame::nv12(1280, 720, std::vector<uint8_t>(1280 * 720, 90), 1280,
                                        std::vector<uint8_t>(1280 * 360, 128), 1280, i / 30.0);
            writer->append(*f);
        }
        // The movie has to be finished before its path is handed out, because callers open it
        // straight away.
        writer->finish();
        return p;
    }();
    return path;
}

// The demo clip replaces a camera that is absent (ENOENT), not one that refuses access (EACCES):
// there the user must learn of the refusal, so no camera is returned. Both leave a problem behind,
// so a problem doesn't by itself mean that there is no picture.
TEST(Discovery, FindsCamerasByRoleAndFallsBackToTheDemoClipOnlyWhenNoneIsThere) {
    struct Case {
        const char* name;
        int openErrno;        // of the fake device
        bool movieFile;       // a movie is configured as the camera
        bool tele;            // a tele device is configured too
        const char* wideKind;  // "device", "movie" or "" (none)
        bool hasTele;
        bool problem;
    };
    const Case cases[] = {
        {"a camera device", 0, false, false, "device", false, false},
        {"a camera and a tele camera", 0, false, true, "device", true, false},
        {"configured device absent: demo clip", ENOENT, false, false, "movie", false, true},
        {"device refuses access: no stand-in", EACCES, false, false, "", false, true},
        {"a movie configured", 0, true, false, "movie", false, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // One fake answers for whichever path is opened, so the wide and the tele camera in the
        // second case both come from it.
        FakeV4l2Device device({{PixelFormat::yuyv, 1280, 720, {30}}});
        if (k.openErrno) device.failOpen(k.openErrno);
        CameraSettings s;
        s.wideDevice = "/dev/video0";
        if (k.tele) s.teleDevice = "/dev/video2";
        if (k.movieFile) s.movieFile = demoClip();
        // Set in every case, so when the clip is not used it is because of the rule under test and
        // not for want of a clip.
        s.demoClip = demoClip();
        s.wideFieldOfView = 70;
        s.teleFieldOfView = 30;
        const auto found = discoverCameras(s, device);
        const auto wide = found.find(Role::wide);
        // The kind is read from the object's actual type: no camera first, then a movie, and
        // whatever else remains counts as a device.
        const std::string kind = !wide ? "" : dynamic_cast<MovieFileCamera*>(wide.get()) ? "movie" : "device";
        EXPECT_EQ(kind, k.wideKind);
        EXPECT_EQ(found.find(Role::tele) != nullptr, k.hasTele);
        EXPECT_EQ(found.find(Role::ultraWide), nullptr);
        EXPECT_EQ(!found.problems.empty(), k.problem);
        // The configured angle of 70 is checked for real devices only, as a movie takes its angle
        // from a separate setting.
        if (kind == "device") {
            EXPECT_EQ(wide->activeFormat().fieldOfView, 70);
        }
        if (k.hasTele) {
            EXPECT_EQ(found.find(Role::tele)->activeFormat().fieldOfView, 30);
        }
    }
}

TEST(Discovery, ReportsAnUnreadableDemoClip) {
    FakeV4l2Device device({{PixelFormat::yuyv, 1280, 720, {30}}});
    device.failOpen(ENOENT);
    CameraSettings s;
    s.wideDevice = "/dev/video0";
    // The device is absent and the clip can't be opened either, so both sources fail and no camera
    // is left.
    s.demoClip = (testenv::root() / "no-such-demo.mov").string();
    const auto found = discoverCameras(s, device);
    EXPECT_TRUE(found.cameras.empty());
    ASSERT_FALSE(found.problems.empty());
    // The last problem is the one examined, because the absent device, tried before the clip, is
    // reported as well.
    EXPECT_NE(found.problems.back().find("no-such-demo.mov"), std::string::npos);
}

TEST(Authorization, FollowsWhatOpeningTheDeviceAnswers) {
    // Only the two permission errors count as a denial. A missing device does not, or the demo
    // clip would be blocked by a permission that it doesn't need.
    const std::pair<int, Authorization> cases[] = {
        {0, Authorization::authorized},
        {EACCES, Authorization::denied},
        {EPERM, Authorization::denied},
        {ENOENT, Authorization::authorized},  // no camera: the demo clip needs no permission
    };
    for (auto [openErrno, expected] : cases) {
        FakeV4l2Device device({{PixelFormat::yuyv, 1280, 720, {30}}});
        if (openErrno) device.failOpen(openErrno);
        CameraSettings s;
        s.wideDevice = "/dev/video0";
        DeviceCameraAccess access(s, device);
        EXPECT_EQ(access.status(), expected) << openErrno;
        bool granted = false, answered = false;
        access.requestAccess([&](bool g) { granted = g, answered = true; });
        // The answer must come before requestAccess returns: nothing here waits for it, and the
        // handler writes to variables of this loop pass.
        EXPECT_TRUE(answered);
        EXPECT_EQ(granted, expected == Authorization::authorized);
    }
    FakeV4l2Device refusing({{PixelFormat::yuyv, 1280, 720, {30}}});
    refusing.failOpen(EACCES);
    CameraSettings movie;
    // A configured movie settles the matter before the device does: the fake would refuse with
    // EACCES, yet access is authorized. The status doesn't depend on the movie being there.
    movie.movieFile = "/any/movie.mov";
    EXPECT_EQ(DeviceCameraAccess(movie, refusing).status(), Authorization::authorized);
}

TEST(FakeCameraAccess, HoldsTheRequestUntilAnswered) {
    FakeCameraAccess access(Authorization::notDetermined);
    int answers = 0;
    // Starts as true so that the refusal has to change it.
    bool granted = true;
    access.requestAccess([&](bool g) { ++answers, granted = g; });
    EXPECT_TRUE(access.requestPending());
    EXPECT_EQ(answers, 0);
    EXPECT_TRUE(access.answer(false));
    EXPECT_EQ(answers, 1);
    EXPECT_FALSE(granted);
    EXPECT_EQ(access.status(), Authorization::denied);
    // The request was used up by the first answer, so a second one reports that nobody was
    // waiting.
    EXPECT_FALSE(access.answer(true));
}

}  // namespace
}  // namespace capture

namespace capture {
namespace {

TEST(CameraSettingsFromPlatform, MapsTheCameraEntryToDeviceMovieOrDemoClip) {
    struct Case {
        const char* camera;
        std::string wideDevice, movieFile;
        // The angle expected for whichever movie plays: the demo clip's own 55, or the wide
        // camera's 70 when a configured movie takes that camera's place.
        double movieFov;
    };
    const Case cases[] = {
        {"", "", "", 55},                           // the demo clip, at its own view angle
        {"/dev/video3", "/dev/video3", "", 55},     // a device; the demo clip is its stand-in
        {"/data/clip.mov", "", "/data/clip.mov", 70},  // a movie standing for the wide camera
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.camera);
        // The last argument makes setenv overwrite, so each pass replaces the entry left by the
        // one before.
        setenv("QUORVEX_CAMERA", k.camera, 1);
        setenv("QUORVEX_CAMERA_TELE", "/dev/video5", 1);
        setenv("QUORVEX_FOV_WIDE", "70", 1);
        setenv("QUORVEX_FOV_TELE", "30", 1);
        setenv("QUORVEX_DEMO_FOV", "55", 1);
        // Names a settings file that isn't meant to exist, which leaves the environment as the
        // source of the values checked below.
        const settings::PlatformSettings platform(testenv::root() / "no-platform.json");
        const CameraSettings s = cameraSettings(platform, "/demo/demo.mov");
        EXPECT_EQ(s.wideDevice, k.wideDevice);
        EXPECT_EQ(s.movieFile, k.movieFile);
        EXPECT_EQ(s.demoClip, "/demo/demo.mov");
        EXPECT_EQ(s.movieFieldOfView, k.movieFov);
        EXPECT_EQ(s.wideFieldOfView, 70);
        EXPECT_EQ(s.teleDevice, "/dev/video5");
        EXPECT_EQ(s.teleFieldOfView, 30);
    }
    // The environment belongs to the whole process, so the variables are removed to keep them from
    // reaching tests that run later.
    for (const char* name : {"QUORVEX_CAMERA", "QUORVEX_CAMERA_TELE", "QUORVEX_FOV_WIDE", "QUORVEX_FOV_TELE",
                             "QUORVEX_DEMO_FOV"})
        unsetenv(name);
}

}  // namespace
}  // namespace capture
