// The Duroz I screen over a synthetic camera: the notice of the first visit, a measurement shown
// in large figures and handed to the results screen, the settings screen acting on the screen at
// once, and a camera that fails said in an alert.
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QTextDocument>
#include <atomic>
#include <chrono>
#include <thread>

#include "fakes/capture/synthetic_camera.h"
#include "platform/capture/movie_file_camera.h"
#include "support/speed_clip.h"
#include "kit/dist_dict.h"
#include "kit/view_angle.h"
#include "kit/widgets/preview_view.h"
#include "meters/fake_peer_link.h"
#include "meters/screens/results_speed_m.h"
#include "meters/screens/setup_speed_m.h"
#include "meters/screens/speed_m.h"
#include "meters/screens/tour_speed_m.h"
#include "meters/speed_log.h"
#include "platform/store/entry_log.h"
#include "meters/link_fixtures.h"
#include "platform/net/unix_watch_link.h"
#include "speed_m_fixture.h"
#include "support/test_env.h"
#include "support/qt_events.h"

namespace meters {
namespace {

constexpr double kLimit = 60;  // seconds: only ends a wait that fails

// A 160 x 200 block crossing the picture at 900 pixels a second, filmed at 60 degrees.
capture::SyntheticScene crossing() {
    capture::SyntheticScene scene;
    scene.speed = 900;
    scene.objectY = 260;
    scene.objectHeight = 200;
    scene.frameLimit = 150;
    scene.startTime = 100;
    return scene;
}

class SpeedMTest : public meterstest::SpeedMScreenTest {
protected:
    SpeedMTest() { defaults->set(kit::kDistDictKey, store::Value(kit::distDictNumber(10, 0, 0))); }
    ~SpeedMTest() override { released = true; }

    // No camera: the screen finds none.
    speedM* open(std::shared_ptr<capture::Camera> camera, net::WatchLinkFactory watch = {}) {
        camera_ = std::move(camera);
        speedM::Services s;
        s.discoverCameras = [this] {
            capture::DiscoveredCameras found;
            if (camera_) found.cameras.push_back(camera_);
            return found;
        };
        s.watchLinks = std::move(watch);
        s.defaults = defaults.get();
        s.photos = &photos;
        s.speaker = &speaker;
        s.temporaryDir = dir;
        s.wallClock = [] { return 1.8e9; };
        s.armDelay = 0;
        s.peerLinks = peers.factory();
        // Frames wait for START, so the whole crossing is seen however busy the machine.
        s.frameGate = [this](double) {
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(int(kLimit));
            while (!released && !(screen_.load() && screen_.load()->session().tracking()) &&
                   std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
        auto* screen = new speedM(std::move(s));
        screen_ = screen;
        navigator()->push(screen);
        settle();
        return screen;
    }

    meterstest::FakePeerFactory peers;
    std::shared_ptr<capture::Camera> camera_;
    std::atomic<bool> released{false};
    std::atomic<speedM*> screen_{nullptr};
};

TEST_F(SpeedMTest, TheNoticeComesOnTheFirstVisitOnly) {
    speedM* m = open(capture::SyntheticCamera::make(crossing()));
    ASSERT_NE(m, nullptr);
    ASSERT_NE(alerts.showing(), nullptr);
    EXPECT_EQ(alerts.showing()->title, "Duroz I");
    alerts.tap(alerts.showing()->actions.front().title);
    released = true;  // frames flow, so leaving does not wait for the held one
    m->gotoMenu();
    settle();
    open(capture::SyntheticCamera::make(crossing()));
    EXPECT_EQ(alerts.showing(), nullptr);
}

TEST_F(SpeedMTest, TheTourButtonOpensTheMetersTourWhileNoRemoteCameraIsOn) {
    defaults->set("speedtMinfo", store::Value(1));
    speedM* m = open(capture::SyntheticCamera::make(crossing()));
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(m->tourBtn()->isVisibleTo(m));
    m->tourBtn()->click();
    settle();
    auto* tour = top<tourSpeedM>();
    ASSERT_NE(tour, nullptr);
    EXPECT_EQ(tour->contentWidth(), 7 * tour->tourScroll->width());
    grab("tour_speed_m.png");
    tour->closeButton->click();
    settle();
    EXPECT_EQ(top<speedM>(), m);
}

TEST_F(SpeedMTest, AMeasurementIsShownAndHandedToTheResults) {
    defaults->set("speedtMinfo", store::Value(1));
    speedM* m = open(capture::SyntheticCamera::make(crossing()));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->startBtn()->text(), "START");
    std::vector<SpeedMResult> results;
    m->setResultObserver([&](const SpeedMResult& r) { results.push_back(r); });
    m->startBtn()->click();
    EXPECT_EQ(m->startBtn()->text(), "STOP");
    ASSERT_TRUE(testenv::processEventsUntil([&] { return !results.empty(); }, kLimit)) << "no result";
    const double truth = 900.0 / 1280 * 10 * kit::fovFactor(60, 1);
    EXPECT_NEAR(results[0].midSpeed, truth, truth * 0.03);
    EXPECT_EQ(m->startBtn()->text(), "START");
    QTextDocument shown;
    shown.setHtml(m->speedText()->text());
    EXPECT_EQ(shown.toPlainText().toStdString(), results[0].speedText);
    EXPECT_EQ(m->unitText()->text(), "m/s");
    EXPECT_FALSE(m->cameraView()->picture().isNull());
    grab("speed_m_result.png");
    ASSERT_TRUE(testenv::processEventsUntil([&] { return loadSpeedLog(*defaults)->size() == 1; }, kLimit));

    m->showResults();
    settle();
    auto* r = top<ResultsSpeedM>();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->handover().timeArray, results[0].track.times);
    EXPECT_EQ(r->handover().resultsText, results[0].resultsText);
    EXPECT_FALSE(r->logView->toPlainText().isEmpty());
}

TEST_F(SpeedMTest, TheSettingsActOnTheScreenAndItsLinkLabel) {
    defaults->set("speedtMinfo", store::Value(1));
    speedM* m = open(capture::SyntheticCamera::make(crossing()));
    ASSERT_NE(m, nullptr);
    m->showSetup();
    settle();
    auto* s = top<setupSpeedM>();
    ASSERT_NE(s, nullptr);
    s->speedBar->setSelectedSegmentIndex(1);
    s->directionBar->setSelectedSegmentIndex(1);
    s->remoteCamBtn->click();
    s->closeSetup();
    settle();
    ASSERT_EQ(top<speedM>(), m);
    EXPECT_EQ(m->unitText()->text(), "km/h");
    EXPECT_TRUE(m->cameraView()->leftZone()->isVisibleTo(m));
    EXPECT_FALSE(m->cameraView()->rightZone()->isVisibleTo(m));
    // Leaving switches the remote camera off in the stored record.
    released = true;
    m->gotoMenu();
    settle();
    const auto stored = defaults->dictionary(kSetupSpeedMKey);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->at("remoteCam"), store::Value("0"));
    EXPECT_EQ(stored->at("speedIndex"), store::Value(1));
}

TEST_F(SpeedMTest, TheRemoteCameraSwitchShowsTheLinkOnBothScreens) {
    defaults->set("speedtMinfo", store::Value(1));
    speedM* m = open(capture::SyntheticCamera::make(crossing()));
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(m->remoteCamLabel()->isVisibleTo(m));
    m->showSetup();
    settle();
    auto* s = top<setupSpeedM>();
    ASSERT_NE(s, nullptr);
    s->remoteCamBtn->click();  // on: the meter advertises at once
    ASSERT_TRUE(testenv::processEventsUntil([&] { return s->connectionLabel->text() == "Connecting"; }, kLimit));
    EXPECT_TRUE(peers.current().advertising);
    s->closeSetup();
    settle();
    EXPECT_TRUE(m->remoteCamLabel()->isVisibleTo(m));
    EXPECT_EQ(m->remoteCamLabel()->text(), "Connecting");
    EXPECT_FALSE(m->tourBtn()->isVisibleTo(m));

    m->showSetup();
    settle();
    s = top<setupSpeedM>();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->remoteCamBtn->isChecked()) << "the switch shows the link as it is";
    EXPECT_EQ(s->connectionLabel->text(), "Connecting");
    s->remoteCamBtn->click();  // off: the link is taken down
    s->closeSetup();
    settle();
    ASSERT_FALSE(peers.made.empty());
    EXPECT_TRUE(peers.isDestroyed(peers.made.size() - 1));
    EXPECT_FALSE(m->remoteCamLabel()->isVisibleTo(m));
}

// A crossing that gives no speed is said over the picture until the next START.
TEST_F(SpeedMTest, ACrossingWithoutASpeedIsSaidOverThePicture) {
    defaults->set("speedtMinfo", store::Value(1));
    capture::SyntheticScene scene = crossing();
    scene.fieldOfView = 0;  // no view angle: the crossing is followed but gives no speed
    speedM* m = open(capture::SyntheticCamera::make(scene));
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(m->noticeLabel()->isVisibleTo(m));
    m->startBtn()->click();
    ASSERT_TRUE(testenv::processEventsUntil([&] { return m->noticeLabel()->isVisibleTo(m); }, kLimit));
    EXPECT_TRUE(m->noticeLabel()->text().startsWith("No speed from the last crossing"))
        << m->noticeLabel()->text().toStdString();
    EXPECT_EQ(m->startBtn()->text(), "STOP");  // measuring on
    grab("speed_m_notice.png");
    m->startBtn()->click();
    m->startBtn()->click();
    EXPECT_FALSE(m->noticeLabel()->isVisibleTo(m));
    released = true;
}

// A 4:3 picture arrives between bars: the entry zones stand at its edges, not over the bars.
TEST_F(SpeedMTest, TheEntryZonesStandAtA4x3PicturesEdges) {
    defaults->set("speedtMinfo", store::Value(1));
    released = true;  // frames flow at once
    clips::BlockClip spec;
    spec.width = 960;
    spec.height = 720;
    spec.crossings = {};
    spec.duration = 0.5;
    const std::string clip = (dir / "four_three.mov").string();
    std::string error;
    ASSERT_TRUE(clips::writeBlockClip(clip, spec, &error)) << error;
    capture::MovieFileCamera::Options movie;
    movie.loop = true;
    auto camera = capture::MovieFileCamera::open(clip, capture::Role::wide, movie, &error);
    ASSERT_TRUE(camera) << error;
    speedM* m = open(camera);
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(testenv::processEventsUntil(
        [&] { return !(m->session().view().picture == kit::PictureSpan{}) && !m->cameraView()->picture().isNull(); },
        kLimit));
    settle();
    const QRectF frame = m->cameraView()->pictureRect();
    const double bar = frame.width() / 8;  // 160 of 1280
    EXPECT_NEAR(m->cameraView()->leftZone()->geometry().left(), frame.left() + bar, 2);
    EXPECT_NEAR(m->cameraView()->rightZone()->geometry().right(), frame.right() - bar, 2);
    grab("speed_m_4x3.png");
}

TEST_F(SpeedMTest, ACameraThatFailsIsSaid) {
    defaults->set("speedtMinfo", store::Value(1));
    released = true;  // frames flow at once
    auto camera = capture::SyntheticCamera::make(crossing());
    camera->failAfter(3, "the camera was unplugged");
    speedM* m = open(camera);
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(testenv::processEventsUntil([&] { return alerts.showing() != nullptr; }, kLimit));
    EXPECT_EQ(alerts.showing()->title, "Camera problem");
    ASSERT_TRUE(alerts.showing()->message);
    EXPECT_TRUE(alerts.showing()->message->text.startsWith("The camera was unplugged"))
        << alerts.showing()->message->text.toStdString();
}

// A watch companion that presses START over and over while there is no camera: the problem is
// said in one alert, not one alert per press; once that alert is closed a press says it again.
TEST_F(SpeedMTest, AWatchPressingStartWithoutACameraRaisesOneAlertAtATime) {
    defaults->set("speedtMinfo", store::Value(1));
    const auto socket = testenv::freshDir("watch-presses") / "run" / "watch.sock";
    auto problems = [&] {
        size_t n = 0;
        for (const auto& r : alerts.presented()) n += r.alert.title == "Camera problem";
        return n;
    };
    speedM* m = open(nullptr, net::unixWatchLinkFactory(socket));
    ASSERT_NE(m, nullptr);
    size_t expected = 0;
    for (const int presses : {2000, 1}) {
        SCOPED_TRACE(presses);
        ++expected;
        std::string script;
        for (int i = 0; i < presses; ++i) script += "start\n";
        meterstest::WatchProcess watch(socket.string(), script);
        EXPECT_EQ(watch.finish().second, 0);
        // The companion's leaving is read after all it sent: then every press is on the main queue.
        ASSERT_TRUE(testenv::processEventsUntil([&] { return !m->session().watch(); }, kLimit));
        settle();
        EXPECT_EQ(problems(), expected);
        ASSERT_NE(alerts.showing(), nullptr);
        EXPECT_EQ(alerts.showing()->title, "Camera problem");
        alerts.tap(QStringLiteral("Close"));
        settle();
    }
}

}  // namespace
}  // namespace meters
