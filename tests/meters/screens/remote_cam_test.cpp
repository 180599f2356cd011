// The remote camera screen: its hint, the link's texts, and a still stamped and saved to the album
// when the meter's messages say so.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "meters/fake_peer_link.h"
#include "meters/screens/remote_cam.h"
#include "meters/screens/remote_snap.h"
#include "kit/widgets/preview_view.h"
#include "fakes/capture/synthetic_camera.h"
#include "platform/image/codec.h"
#include "platform/image/qimage_bridge.h"
#include "platform/services/photo_library.h"
#include "fakes/capture/fake_camera_access.h"
#include "platform/store/user_defaults.h"
#include "platform/ui/controls/segmented_control.h"
#include "platform/ui/navigator.h"
#include "platform/ui/recording_alert_presenter.h"
#include "platform/ui/scene_registry.h"
#include "support/camera_screen.h"
#include "support/qt_events.h"
#include "support/test_env.h"

namespace meters {
namespace {

namespace fs = std::filesystem;

// The margin is fixed while the fonts grow with the width, so the stamp keeps its proportions on
// any still. At 1280 by 720 the speed font is 85.33, the date font 32, and the date starts at 720
// - 51.2 - 30 = 638.8. The date's offset uses a 25th of the width, more than its font's 40th,
// which leaves room below the text.
TEST(RemoteSnapLayout, TheSpeedSits30PixelsFromTheCornerWhateverTheSize) {
    const struct {
        int w, h;
    } sizes[] = {{1280, 720}, {4032, 3024}, {640, 480}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(s.w);
        const kit::SnapshotLayout l = remoteSnapLayout(s.w, s.h);
        EXPECT_EQ(l.speedAt, QPointF(30, 30));
        EXPECT_DOUBLE_EQ(l.speedFont, s.w / 15.0);
        EXPECT_DOUBLE_EQ(l.dateFont, s.w / 40.0);
        EXPECT_EQ(l.dateAt, QPointF(30, s.h - s.w / 25.0 - 30));
    }
}

// Runs the real screen over fakes: a synthetic camera, a peer factory that records the links made,
// and a presenter that records alerts. Services takes plain addresses of the fixture's members, so
// the screen has to be gone before they are.
class RemoteCamTest : public ::testing::Test {
protected:
    // The presenter is set for the whole program and points into this fixture, so TearDown has to
    // clear it before the fixture is destroyed.
    void SetUp() override { ui::setAlertPresenter(&alerts); }
    void TearDown() override {
        // The order matters: the screens close and their queued events run while the presenter and
        // the fakes still exist, and only then is the presenter taken away.
        navigator.reset();
        QApplication::processEvents();
        ui::setAlertPresenter(nullptr);
    }

    // Each call makes a new camera, while defaults, alerts and peers carry over, which lets a test
    // visit the screen several times with one memory. The returned pointer is of no use once the
    // navigator is reset.
    remoteCam* open(bool withCamera = true) {
        camera = capture::SyntheticCamera::make(capture::SyntheticScene{});
        remoteCam::Services s;
        s.discoverCameras = withCamera ? testenv::findsCamera(camera) : [] { return capture::DiscoveredCameras{}; };
        s.cameraAccess = &access;
        s.defaults = &defaults;
        s.photos = &photos;
        s.peers = peers.factory();
        return testenv::showScreen<remoteCam>(navigator, registry, s);
    }

    // Capture and saving finish at their own time, so results are polled while events are
    // processed. The seconds are an upper limit, not a delay.
    template <typename Pred>
    bool waitFor(Pred pred, double seconds = 20) {
        return testenv::processEventsUntil(pred, seconds);
    }

    // With the error code a folder that does not exist yet gives an empty list instead of an
    // exception, which is needed because the album is polled before the first still is written.
    std::vector<fs::path> album() const {
        std::vector<fs::path> files;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(dir / "Pictures" / "Quorvex", ec))
            if (e.path().extension() == ".jpg") files.push_back(e.path());
        return files;
    }

    // Declared before defaults and photos because both build their paths from it, and members are
    // initialised in this order. The test's name in the path keeps the records of different tests
    // apart.
    fs::path dir = testenv::freshDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    store::UserDefaults defaults{dir / "defaults.json"};
    services::FolderPhotoLibrary photos{dir / "Pictures"};
    meterstest::FakePeerFactory peers;
    capture::FakeCameraAccess access;
    ui::RecordingAlertPresenter alerts;
    ui::SceneRegistry registry;
    std::unique_ptr<ui::Navigator> navigator;
    std::shared_ptr<capture::SyntheticCamera> camera;
};

TEST_F(RemoteCamTest, TheHintComesOnTheFirstTwoVisitsOnly) {
    // The count of visits lives in defaults, which outlive each navigator. The third visit shows
    // nothing and leaves the stored count at 2.
    for (int visit = 1; visit <= 3; ++visit) {
        SCOPED_TRACE(visit);
        open();
        navigator.reset();
        QApplication::processEvents();
    }
    size_t hints = 0;
    for (const auto& r : alerts.presented()) hints += r.alert.title == "Remote Cam";
    EXPECT_EQ(hints, 2u);
    EXPECT_EQ(defaults.integer("remoteCamInfo"), 2);
}

// The remote camera asks for the camera as every camera screen does, and says so in the same words.
TEST_F(RemoteCamTest, TheCameraComesThroughThePermissionGate) {
    for (const auto& c : testenv::kCameraGateCases) {
        SCOPED_TRACE(c.name);
        access.setStatus(c.status);
        // Alerts and links pile up over the cases, so each case compares against the totals taken
        // before its own opening.
        const size_t before = alerts.presented().size();
        const size_t links = peers.made.size();
        open(c.withCamera);
        std::vector<QString> titles;
        for (size_t i = before; i < alerts.presented().size(); ++i) titles.push_back(alerts.presented()[i].alert.title);
        // A null alert marks a case that expects none; the fallback keeps a null pointer out of
        // the QString.
        const bool alerted = std::find(titles.begin(), titles.end(), QString(c.alert ? c.alert : "")) != titles.end();
        EXPECT_EQ(alerted, c.alert != nullptr);
        // An unchanged total means that no link was made, and this has to hold in just the cases
        // that raise an alert.
        EXPECT_EQ(peers.made.size() == links, c.alert != nullptr) << "the link starts only with the capture";
        navigator.reset();
        QApplication::processEvents();
    }
}

TEST_F(RemoteCamTest, TheMetersMessagesGiveAStampedStillInTheAlbum) {
    remoteCam* screen = open();
    ASSERT_FALSE(peers.made.empty()) << "the link starts once the capture runs";
    auto& link = peers.current();
    EXPECT_TRUE(link.browsing);
    // The peer is announced first and connected second, and the label is awaited before any
    // message is sent.
    link.events.found({"SpeedM", "m"});
    link.events.stateChanged({"SpeedM", "m"}, net::PeerState::connected);
    ASSERT_TRUE(waitFor([&] { return screen->connectionLabel()->text() == "Connected"; }));

    // The camera's first picture is there before the meter's detection.
    ASSERT_TRUE(waitFor([&] { return !screen->camView()->picture().isNull(); }));
    screen->directionBtn()->setSelectedSegmentIndex(1);
    // The signal is sent by hand after the index is set, so a slot that reads the control finds
    // the new segment.
    emit screen->directionBtn()->valueChanged(1);
    link.events.received({"SpeedM", "m"}, "reset");
    link.events.received({"SpeedM", "m"}, "shoot#1");
    // Waiting here puts the still in place before the speed arrives, so the stamp has a picture to
    // go on.
    ASSERT_TRUE(waitFor([&] { return !screen->snapView()->pixmap().isNull(); })) << "the still of the detection is shown";
    // The mark # separates the parts of a message: the middle one, 42 km/h, is what the speed
    // label shows below.
    link.events.received({"SpeedM", "m"}, "speed#42 km/h#Quorvex 17 Dec 2026");
    ASSERT_TRUE(waitFor([&] { return album().size() == 1; }));
    // The file is written off the main thread, so it can be there before the label is set.
    EXPECT_TRUE(waitFor([&] { return screen->speedLabel()->text() == "42 km/h"; }))
        << screen->speedLabel()->text().toStdString();

    // The saved picture is the full still with white text at the corner.
    std::ifstream in(album()[0], std::ios::binary);
    const image::Bytes jpeg{std::istreambuf_iterator<char>(in), {}};
    auto decoded = image::decodeJpeg(jpeg);
    ASSERT_TRUE(decoded);
    const QImage saved = image::toQImage(std::move(*decoded));
    EXPECT_EQ(saved.size(), QSize(1280, 720));
    int white = 0;
    // The band matches the layout: it starts at 30 and is 1280 / 15 = 85 rows high, the size of
    // the speed font. The limit of 235 rather than 255 allows for smoothed edges and JPEG loss.
    for (int y = 30; y < 30 + 1280 / 15; ++y)
        for (int x = 30; x < 400; ++x) white += qGray(saved.pixel(x, y)) > 235;
    EXPECT_GT(white, 200) << "the speed is drawn at the top left";

    const char* shots = std::getenv("SCREENSHOT_DIR");
    // The pictures are written only when the variable names a folder; no expectation depends on
    // them.
    if (shots != nullptr && *shots != '\0') {
        navigator->grab().save(QString::fromStdString((fs::path(shots) / "remote_cam.png").string()));
        saved.save(QString::fromStdString((fs::path(shots) / "remote_cam_still.png").string()));
    }
}

}  // namespace
}  // namespace meters
