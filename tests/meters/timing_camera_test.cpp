// The timing session's own camera: the rate it asks for, its frames, and a camera that fails or
// is missing, said to the observer.
#include <gtest/gtest.h>

#include <atomic>

#include "fakes/capture/synthetic_camera.h"
#include "meters/speed_r_session.h"
#include "platform/net/link_test_support.h"

namespace meters {
namespace {

struct CameraSeen final : SpeedRObserver {
    std::atomic<int> frames{0};
    std::vector<std::string> problems;
    void frameArrived(const image::FramePtr&) override { ++frames; }
    void cameraProblem(const std::string& m) override { problems.push_back(m); }
};

SpeedRSession::Services withCamera(dispatch::MainQueue& main, std::shared_ptr<capture::Camera> camera) {
    SpeedRSession::Services s;
    s.main = &main;
    s.discoverCameras = [camera] {
        capture::DiscoveredCameras found;
        if (camera) found.cameras.push_back(camera);
        return found;
    };
    return s;
}

std::shared_ptr<capture::SyntheticCamera> synthetic() {
    capture::SyntheticScene scene;
    scene.lossless = false;  // real time: nothing waits for the test
    return capture::SyntheticCamera::make(scene, capture::Role::wide, "wide");
}

TEST(TimingCamera, RunsAt60FramesASecondWhereTheCameraGivesThem) {
    dispatch::ManualMainQueue main;
    CameraSeen seen;
    SpeedRSession session(withCamera(main, synthetic()));
    session.setObserver(&seen);
    ASSERT_TRUE(session.open());
    EXPECT_TRUE(session.fps60());
    EXPECT_DOUBLE_EQ(session.frameRate(), 60);
    EXPECT_TRUE(linktest::pumpUntil(main, [&] { return seen.frames.load() >= 5; }));
    session.tearDown();
    const int after = seen.frames.load();
    EXPECT_TRUE(seen.problems.empty());
    main.runDue();
    EXPECT_EQ(seen.frames.load(), after);
}

TEST(TimingCamera, AFailingOrMissingCameraIsSaid) {
    dispatch::ManualMainQueue main;
    {
        CameraSeen seen;
        auto camera = synthetic();
        SpeedRSession session(withCamera(main, camera));
        session.setObserver(&seen);
        ASSERT_TRUE(session.open());
        camera->failAfter(2, "the camera was unplugged");
        ASSERT_TRUE(linktest::pumpUntil(main, [&] { return !seen.problems.empty(); }));
        EXPECT_NE(seen.problems[0].find("unplugged"), std::string::npos) << seen.problems[0];
    }
    CameraSeen seen;
    SpeedRSession session(withCamera(main, nullptr));
    session.setObserver(&seen);
    EXPECT_FALSE(session.open());
    ASSERT_FALSE(seen.problems.empty());
}

// A configured camera that is not there (a wrong QUORVEX_CAMERA, no demo clip) is said once,
// with the device and the reason, not first as a camera that "could not be opened".
TEST(TimingCamera, ACameraThatIsNotThereIsSaidOnceWithItsReason) {
    dispatch::ManualMainQueue main;
    CameraSeen seen;
    SpeedRSession::Services s;
    s.main = &main;
    s.discoverCameras = [] {
        capture::DiscoveredCameras found;
        found.problems.push_back("/dev/video7: No such file or directory");
        return found;
    };
    SpeedRSession session(s);
    session.setObserver(&seen);
    EXPECT_FALSE(session.open());
    main.runDue();
    ASSERT_EQ(seen.problems.size(), 1u) << testing::PrintToString(seen.problems);
    EXPECT_NE(seen.problems[0].find("/dev/video7: No such file or directory"), std::string::npos) << seen.problems[0];
}

}  // namespace
}  // namespace meters
