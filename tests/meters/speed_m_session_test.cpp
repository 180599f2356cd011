// The Duroz I session over a synthetic camera: a measurement from START to its log line, album
// picture and snapshot; what a refused measurement leaves alone; the arming after START; a camera
// that fails; and the session paired end to end with a remote camera and a watch companion.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include "fakes/capture/synthetic_camera.h"
#include "platform/capture/movie_file_camera.h"
#include "support/speed_clip.h"
#include "kit/dist_dict.h"
#include "kit/view_angle.h"
#include "link_fixtures.h"
#include "meters/remote_cam_link.h"
#include "meters/speed_log.h"
#include "meters/speed_m_session.h"
#include "platform/dispatch/main_queue.h"
#include "platform/image/codec.h"
#include "platform/net/socket_peer_link.h"
#include "platform/net/unix_watch_link.h"
#include "platform/services/photo_library.h"
#include "platform/store/user_defaults.h"
#include "platform/text/locale.h"
#include "support/test_env.h"

namespace meters {
namespace {

namespace fs = std::filesystem;
using meterstest::LockedLines;
using meterstest::pumpUntil;

constexpr double kMeasureLimit = 60;  // seconds: only ends a wait that fails

// What the screen would show, kept for the checks (main queue only).
struct Shown final : SpeedMObserver {
    std::vector<std::pair<SpeedMResult, bool>> results;
    std::vector<std::string> alerts, cameraProblems, speeds;
    std::vector<fs::path> snapshots;
    void resultMeasured(const SpeedMResult& r, bool again) override { results.emplace_back(r, again); }
    void speedShown(const std::string& text, int) override { speeds.push_back(text); }
    void alertRaised(const std::string& title, const std::string&) override { alerts.push_back(title); }
    void cameraProblem(const std::string& message) override { cameraProblems.push_back(message); }
    void snapshotShown(const fs::path& file) override { snapshots.push_back(file); }
};

// A 160 x 200 block crossing the picture at 900 pixels a second, 30 frames a second, filmed at 60°.
capture::SyntheticScene crossing() {
    capture::SyntheticScene scene;
    scene.speed = 900;
    scene.objectY = 260;
    scene.objectHeight = 200;
    scene.frameLimit = 150;
    scene.startTime = 100;
    return scene;
}
double trueSpeed(double distance) { return 900.0 / 1280 * distance * kit::fovFactor(60, 1); }

class SpeedMSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        dispatch::setMainQueue(&main);
        text::setCurrentLocale("en_US");
        dir = testenv::freshDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        defaults = std::make_unique<store::UserDefaults>(dir / "defaults.json");
        services.defaults = defaults.get();
        services.temporaryDir = dir;
        services.armDelay = 0;
        // Frames wait until the grid is armed, so every run sees the whole crossing.
        services.frameGate = [this](double) {
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(int(kMeasureLimit));
            while (!released && !(armedSession.load() && armedSession.load()->tracking()) &&
                   std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
    }
    void TearDown() override {
        released = true;
        session.reset();
        dispatch::setMainQueue(nullptr);
    }
    void settings(SpeedMSet set) { defaults->set(kSetupSpeedMKey, store::Value(speedMSetRecord(set))); }
    void distance(float metres) { defaults->set(kit::kDistDictKey, store::Value(kit::distDictNumber(metres, 0, 0))); }
    void open(std::shared_ptr<capture::SyntheticCamera> camera) {
        services.discoverCameras = [camera] {
            capture::DiscoveredCameras found;
            found.cameras.push_back(camera);
            return found;
        };
        session = std::make_unique<SpeedMSession>(services);
        armedSession = session.get();  // for the frame gate: the session joins its frame queue before it goes
        session->setObserver(&shown);
        session->open();
        session->appear();
        main.runDue();
    }
    void start() {
        session->startTracking();
        main.runDue();  // the arming
    }

    dispatch::ManualMainQueue main;
    fs::path dir;
    std::unique_ptr<store::UserDefaults> defaults;
    SpeedMSession::Services services;
    Shown shown;
    std::atomic<bool> released{false};
    std::atomic<SpeedMSession*> armedSession{nullptr};
    std::unique_ptr<SpeedMSession> session;
};

TEST_F(SpeedMSessionTest, AMeasurementIsShownLoggedAndStampedOnItsOwnSnapshot) {
    SpeedMSet set;
    set.saveSnap = true;
    settings(set);
    distance(10);
    fs::create_directories(dir / "Pictures" / "Quorvex");
    services::FolderPhotoLibrary photos(dir / "Pictures");
    services.photos = &photos;
    std::mutex stampMutex;
    std::vector<SnapImprint> stamps;
    services.stampSnapshot = [&](const image::BgraImage& picture, const SnapImprint& stamp, std::string* error) {
        std::lock_guard lock(stampMutex);
        stamps.push_back(stamp);
        return image::encodeJpeg(picture, 80, {}, error);
    };
    open(capture::SyntheticCamera::make(crossing()));
    start();
    EXPECT_EQ(session->view().startTitle, "STOP");
    ASSERT_TRUE(pumpUntil(main, [&] { return !shown.results.empty(); }, kMeasureLimit));

    const SpeedMResult& r = shown.results[0].first;
    EXPECT_FALSE(shown.results[0].second);
    EXPECT_NEAR(r.midSpeed, trueSpeed(10), trueSpeed(10) * 0.03);
    EXPECT_FALSE(r.fromRight);
    EXPECT_EQ(session->view().startTitle, "START");  // no automatic restart
    EXPECT_EQ(session->resultsHandover().timeArray, r.track.times);
    EXPECT_EQ(readFovDictM(defaults->object(kFovDictMKey)), (FovDictM{float(kit::fovFactor(60, 1)), 1}));

    // "snap.jpg" is this measurement's frame, whole, and shown; the album's copy carries its speed.
    ASSERT_EQ(shown.snapshots, std::vector<fs::path>{dir / kSnapFile});
    const auto snap = image::decodeJpeg([&] {
        const std::string bytes = testenv::readFile(dir / kSnapFile);
        return image::Bytes(bytes.begin(), bytes.end());
    }());
    ASSERT_TRUE(snap);
    EXPECT_EQ(snap->width, 1280);
    {
        std::lock_guard lock(stampMutex);
        ASSERT_EQ(stamps.size(), 1u);
        EXPECT_EQ(stamps[0].speedLine, r.speedText + " m/s");
    }
    // The log line gets the album's file name once the album has the picture.
    ASSERT_TRUE(pumpUntil(main, [&] {
        const auto lines = loadSpeedLog(*defaults);
        return lines && lines->size() == 1 && speedLogFields((*lines)[0]).size() == 8;
    }));
    const auto fields = speedLogFields((*loadSpeedLog(*defaults))[0]);
    EXPECT_EQ(fields[2], r.speedText);
    EXPECT_EQ(fields[5], "Right");
    EXPECT_TRUE(fs::exists(dir / "Pictures" / "Quorvex" / fields[7])) << fields[7];
}

// Two crossings with the automatic restart: each result is stamped on its own measurement's frame and
// its album name goes on its own log line.
TEST_F(SpeedMSessionTest, EachMeasurementOfAnAutomaticRestartStampsItsOwnSnapshot) {
    SpeedMSet set;
    set.saveSnap = true;
    set.autoReset = true;
    settings(set);
    distance(10);
    services.restartDelay = 0;
    fs::create_directories(dir / "Pictures" / "Quorvex");
    services::FolderPhotoLibrary photos(dir / "Pictures");
    services.photos = &photos;
    std::mutex stampMutex;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> stamps;  // speed line, picture
    services.stampSnapshot = [&](const image::BgraImage& picture, const SnapImprint& stamp, std::string* error) {
        std::lock_guard lock(stampMutex);
        stamps.emplace_back(stamp.speedLine, picture.pixels);
        return image::encodeJpeg(picture, 80, {}, error);
    };
    clips::BlockClip spec;
    spec.distance = 10;
    spec.crossings = {{0.3, 8}, {2.6, -11}};
    spec.duration = 4.6;
    const fs::path clip = dir / "two.mov";
    std::string error;
    ASSERT_TRUE(clips::writeBlockClip(clip.string(), spec, &error)) << error;
    capture::MovieFileCamera::Options movie;
    movie.fieldOfView = 60;
    movie.loop = false;
    movie.lossless = true;
    auto camera = capture::MovieFileCamera::open(clip.string(), capture::Role::wide, movie, &error);
    ASSERT_TRUE(camera) << error;
    services.discoverCameras = [camera] {
        capture::DiscoveredCameras found;
        found.cameras.push_back(camera);
        return found;
    };
    session = std::make_unique<SpeedMSession>(services);
    armedSession = session.get();
    session->setObserver(&shown);
    session->open();
    session->appear();
    main.runDue();
    start();
    ASSERT_TRUE(pumpUntil(main, [&] { return shown.results.size() == 2; }, kMeasureLimit));
    EXPECT_FALSE(shown.results[0].first.fromRight);
    EXPECT_TRUE(shown.results[1].first.fromRight);
    EXPECT_NEAR(shown.results[0].first.midSpeed, 8, 8 * 0.03);
    EXPECT_NEAR(shown.results[1].first.midSpeed, 11, 11 * 0.03);
    EXPECT_EQ(session->view().startTitle, "STOP");  // armed again
    {
        std::lock_guard lock(stampMutex);
        ASSERT_EQ(stamps.size(), 2u);
        EXPECT_EQ(stamps[0].first, shown.results[0].first.speedText + " m/s");
        EXPECT_EQ(stamps[1].first, shown.results[1].first.speedText + " m/s");
        EXPECT_NE(stamps[0].second, stamps[1].second) << "the second result was stamped on the first's frame";
    }
    ASSERT_TRUE(pumpUntil(main, [&] {
        const auto lines = loadSpeedLog(*defaults);
        return lines && lines->size() == 2 && speedLogFields((*lines)[0]).size() == 8 &&
               speedLogFields((*lines)[1]).size() == 8;
    }));
    const auto lines = *loadSpeedLog(*defaults);
    EXPECT_EQ(speedLogFields(lines[0])[2], shown.results[0].first.speedText);
    EXPECT_EQ(speedLogFields(lines[1])[5], "Left");
    EXPECT_NE(speedLogFields(lines[0])[7], speedLogFields(lines[1])[7]);
}

// A crossing measured before any distance is set: "00" under the alert, and the snapshot's view
// stored for the size tool. The distance set afterwards gives it its speed, which is logged and
// saved to the album as any other, once.
TEST_F(SpeedMSessionTest, AMeasurementFinishedByADistanceSetAfterwardsIsLoggedAndSavedOnce) {
    SpeedMSet set;
    set.saveSnap = true;
    settings(set);
    const fs::path album = dir / "Pictures" / "Quorvex";
    fs::create_directories(album);
    services::FolderPhotoLibrary photos(dir / "Pictures");
    services.photos = &photos;
    const auto saved = [&] { return std::distance(fs::directory_iterator(album), fs::directory_iterator()); };
    services.stampSnapshot = [](const image::BgraImage& picture, const SnapImprint&, std::string* error) {
        return image::encodeJpeg(picture, 80, {}, error);
    };
    open(capture::SyntheticCamera::make(crossing()));
    start();
    ASSERT_TRUE(pumpUntil(main, [&] { return !shown.alerts.empty(); }, kMeasureLimit));
    EXPECT_EQ(shown.alerts, std::vector<std::string>{kNoDistanceTitle});
    EXPECT_EQ(shown.speeds, std::vector<std::string>{"00"});
    EXPECT_TRUE(session->view().notice.empty());
    EXPECT_TRUE(shown.results.empty());
    EXPECT_EQ(loadSpeedLog(*defaults)->size(), 0u);
    EXPECT_FALSE(session->lastResult());
    EXPECT_TRUE(fs::exists(dir / kSnapFile));
    EXPECT_EQ(readFovDictM(defaults->object(kFovDictMKey)), (FovDictM{float(kit::fovFactor(60, 1)), 1}));

    // Back from the settings with a distance: the same measurement gets its speed, logged and saved.
    distance(10);
    session->fromSetUp();
    session->appear();
    ASSERT_EQ(shown.results.size(), 1u);
    EXPECT_TRUE(shown.results[0].second);
    EXPECT_NEAR(shown.results[0].first.midSpeed, trueSpeed(10), trueSpeed(10) * 0.03);
    ASSERT_EQ(loadSpeedLog(*defaults)->size(), 1u);
    EXPECT_EQ(speedLogFields((*loadSpeedLog(*defaults))[0])[2], shown.results[0].first.speedText);
    EXPECT_TRUE(pumpUntil(main, [&] { return saved() == 1; }));

    // Another visit to the settings computes it again, and logs and saves nothing more.
    session->fromSetUp();
    session->appear();
    main.runDue();
    EXPECT_EQ(shown.results.size(), 2u);
    EXPECT_EQ(loadSpeedLog(*defaults)->size(), 1u);
    EXPECT_EQ(saved(), 1);
}

// The distance cleared in the settings: the last speed is not left on the screen under the alert.
TEST_F(SpeedMSessionTest, ClearingTheDistanceClearsTheSpeedShown) {
    distance(10);
    open(capture::SyntheticCamera::make(crossing()));
    start();
    ASSERT_TRUE(pumpUntil(main, [&] { return !shown.results.empty(); }, kMeasureLimit));
    ASSERT_NE(shown.speeds.back(), "00");
    defaults->remove(kit::kDistDictKey);
    session->fromSetUp();
    session->appear();
    EXPECT_EQ(shown.alerts, std::vector<std::string>{kNoDistanceTitle});
    EXPECT_EQ(shown.speeds.back(), "00");
    EXPECT_TRUE(session->view().speedShown);
    EXPECT_TRUE(session->resultsHandover().resultsText.empty());
}

// A crossing followed to its end that gives no speed (here a camera that tells no view angle; a
// poor fit goes the same way): said on the screen, and the meter measures on without a press.
TEST_F(SpeedMSessionTest, ARefusedMeasurementIsSaidAndTheMeterIsArmedAgain) {
    distance(10);
    capture::SyntheticScene scene = crossing();
    scene.fieldOfView = 0;
    open(capture::SyntheticCamera::make(scene));
    start();
    ASSERT_TRUE(pumpUntil(main, [&] { return !session->view().notice.empty(); }, kMeasureLimit));
    EXPECT_NE(session->view().notice.find("no field of view"), std::string::npos) << session->view().notice;
    EXPECT_TRUE(shown.results.empty());
    EXPECT_EQ(session->view().startTitle, "STOP");
    main.runDue();
    EXPECT_TRUE(session->tracking());
    // START clears the words; so does the next speed.
    session->startTracking();
    session->startTracking();
    EXPECT_TRUE(session->view().notice.empty());
}

// The zoom goes back to 1 when the slow switch changes in the settings: the measurement taken at
// zoom 2 is computed again at zoom 2.
TEST_F(SpeedMSessionTest, AMeasurementIsComputedAgainAtTheZoomItWasTakenAt) {
    distance(10);
    open(capture::SyntheticCamera::make(crossing()));
    session->zoomCamera(2);
    ASSERT_EQ(session->zoom(), 2);
    start();
    ASSERT_TRUE(pumpUntil(main, [&] { return !shown.results.empty(); }, kMeasureLimit));
    session->setFPS(true);
    EXPECT_EQ(session->zoom(), 1);
    session->fromSetUp();
    session->appear();
    ASSERT_EQ(shown.results.size(), 2u);
    EXPECT_FLOAT_EQ(shown.results[1].first.midSpeed, shown.results[0].first.midSpeed);
    EXPECT_EQ(readFovDictM(defaults->object(kFovDictMKey)), (FovDictM{float(kit::fovFactor(60, 1)), 2}));
}

TEST_F(SpeedMSessionTest, AStopBeforeTheGridIsArmedLeavesItUnarmed) {
    services.armDelay = 0.5;
    open(capture::SyntheticCamera::make(crossing()));
    session->startTracking();
    main.advance(0.2);
    session->startTracking();  // STOP
    main.advance(1.0);
    EXPECT_FALSE(session->tracking());
    EXPECT_EQ(session->view().startTitle, "START");
    // START again: armed after its own delay, not the first one's.
    session->startTracking();
    main.advance(0.4);
    EXPECT_FALSE(session->tracking());
    main.advance(0.2);
    EXPECT_TRUE(session->tracking());
}

TEST_F(SpeedMSessionTest, ACameraFailureIsSaidAndStartSaysItAgain) {
    released = true;  // frames flow at once
    auto camera = capture::SyntheticCamera::make(crossing());
    camera->failAfter(3, "the camera was unplugged");
    open(camera);
    ASSERT_TRUE(pumpUntil(main, [&] { return !shown.cameraProblems.empty(); }, kMeasureLimit));
    EXPECT_NE(shown.cameraProblems[0].find("unplugged"), std::string::npos) << shown.cameraProblems[0];
    session->startTracking();
    EXPECT_EQ(shown.cameraProblems.size(), 2u);
    EXPECT_EQ(session->view().startTitle, "START");
}

// A configured camera that is not there (a wrong QUORVEX_CAMERA, no demo clip) is said once, with
// the device and the reason; START says it again rather than waiting for frames.
TEST_F(SpeedMSessionTest, ACameraThatIsNotThereIsSaidOnceWithItsReason) {
    services.discoverCameras = [] {
        capture::DiscoveredCameras found;
        found.problems.push_back("/dev/video7: No such file or directory");
        return found;
    };
    session = std::make_unique<SpeedMSession>(services);
    session->setObserver(&shown);
    session->open();
    session->appear();
    main.runDue();
    ASSERT_EQ(shown.cameraProblems.size(), 1u) << testing::PrintToString(shown.cameraProblems);
    EXPECT_NE(shown.cameraProblems[0].find("/dev/video7: No such file or directory"), std::string::npos);
    session->startTracking();
    ASSERT_EQ(shown.cameraProblems.size(), 2u);
    EXPECT_EQ(shown.cameraProblems[1], shown.cameraProblems[0]);
}

// The remote camera's end and the watch companion, each over its real link on this machine: the
// watch starts the measurement, the camera takes its still at the detection and stamps it with the
// meter's speed, and the watch prints that speed.
TEST_F(SpeedMSessionTest, PairedWithARemoteCameraAndAWatchEndToEnd) {
    SpeedMSet set;
    set.remoteCam = true;
    settings(set);
    distance(10);
    const auto socket = dir / "run" / "watch.sock";
    services.peerLinks = net::socketPeerLinkFactory(linktest::loopbackConfig(linktest::freeUdpPort()));
    services.watchLinks = net::unixWatchLinkFactory(socket);

    LockedLines cameraShown, saved;
    std::atomic<int> captures{0};
    std::unique_ptr<RemoteCamLink> camera;
    RemoteCamLink::Camera c;
    c.showConnection = [&](const std::string& t) { cameraShown.add(t); };
    c.directionIndex = [] { return 0; };  // objects from the left: the still is taken at the detection
    c.captureStillImage = [&] {
        ++captures;
        camera->stillTaken();
    };
    c.saveSnap = [&](const std::string& speed, const std::string& date) { saved.add(speed + " | " + date); };

    open(capture::SyntheticCamera::make(crossing()));
    EXPECT_EQ(session->view().linkText, "Connecting");
    camera = std::make_unique<RemoteCamLink>(services.peerLinks, main, c);
    camera->setUpPP();
    // The link is up on its own thread before the screen hears of it on the main queue.
    ASSERT_TRUE(pumpUntil(main, [&] {
        return session->connected() && cameraShown.has("Connected") && session->view().linkIcon == "camera_green.png";
    })) << session->view().linkIcon;

    meterstest::WatchProcess watch(socket.string(), "start\nwait start 1\nwait speed\n");
    ASSERT_TRUE(pumpUntil(main, [&] { return !shown.results.empty() && !saved.get().empty(); }, kMeasureLimit));
    const SpeedMResult& r = shown.results[0].first;
    EXPECT_NEAR(r.midSpeed, trueSpeed(10), trueSpeed(10) * 0.03);
    EXPECT_EQ(captures.load(), 1);
    ASSERT_EQ(saved.get().size(), 1u);
    EXPECT_EQ(saved.get()[0].rfind(r.speedText + " m/s | Quorvex ", 0), 0u) << saved.get()[0];

    const auto [printed, status] = watch.finish();
    EXPECT_EQ(status, 0) << printed;
    // START from the watch, the stop at the result, then its speed.
    const std::string told = "joined\nstart 1\nstart 0\nspeed ";
    ASSERT_EQ(printed.rfind(told, 0), 0u) << printed;
    EXPECT_NEAR(std::stod(printed.substr(told.size())), r.midSpeed, 0.01);

    released = true;
    session->leave();
    EXPECT_FALSE(readSpeedMSet(defaults->object(kSetupSpeedMKey)).remoteCam);
    session.reset();
    camera.reset();
}

}  // namespace
}  // namespace meters
