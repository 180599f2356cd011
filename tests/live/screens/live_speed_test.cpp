// The Live Speed screen driven by the synthetic camera: results shown, spoken, stamped and logged;
// the settings round trip; leaving in the middle of a measurement.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <QPixmap>
#include <cstdlib>
#include <random>
#include <thread>

#include "app/shell/storyboard.h"
#include "app/shell/main_menu.h"
#include "kit/dist_dict.h"
#include "live/live_set.h"
#include "live/live_log.h"
#include "live/screens/live_speed.h"
#include "kit/widgets/preview_view.h"
#include "live/screens/live_results.h"
#include "live/screens/live_setup.h"
#include "live/screens/register_scenes.h"
#include "kit/widgets/program_services.h"
#include "platform/capture/discovery.h"
#include "fakes/capture/fake_v4l2_device.h"
#include "fakes/capture/synthetic_camera.h"
#include "platform/core/log.h"
#include "platform/dispatch/main_queue.h"
#include "platform/image/codec.h"
#include "platform/services/photo_library.h"
#include "platform/services/speaker.h"
#include "platform/settings/platform_settings.h"
#include "platform/store/entry_log.h"
#include "platform/store/user_defaults.h"
#include "platform/ui/alert_dialog.h"
#include "platform/ui/main_window.h"
#include "platform/ui/navigator.h"
#include "platform/ui/qt_alert_presenter.h"
#include "platform/ui/recording_alert_presenter.h"
#include "support/camera_screen.h"
#include "support/qt_events.h"
#include "support/speed_clip.h"
#include "support/test_env.h"

namespace {

namespace fs = std::filesystem;
using live::LiveSpeed;

// Stands in for the settings screen: takes the same hand-over.
class SetupStub final : public ui::Screen {
public:
    using Handover = live::LiveSetupHandover;
    void setHandover(const Handover& h) { received = h; }
    static inline Handover received;
};

// A model that finds a car in every crop, slowly, and counts its calls.
class SlowCarModel final : public vision::ObjectDetector {
public:
    bool available() const override { return true; }
    std::string loadError() const override { return {}; }
    std::atomic<int> calls{0};

private:
    vision::Detection run(const image::Frame&, const vision::PixelRect&, const vision::DetectionThresholds&) override {
        ++calls;
        std::this_thread::sleep_for(std::chrono::milliseconds(15));  // stands for the model's own time
        vision::Observation o;
        o.labels = {{"car", 0.9f}};
        o.boundingBox = {0.4, 0.3, 0.2, 0.3};
        return {{o}, ""};
    }
};

// A picture of the screen for looking at, saved only where SCREENSHOT_DIR points.
void screenshot(QWidget* widget, const char* name) {
    const QPixmap picture = widget->grab();
    ASSERT_FALSE(picture.isNull());
    const char* dir = std::getenv("SCREENSHOT_DIR");
    if (dir == nullptr || *dir == '\0') return;
    EXPECT_TRUE(picture.save(QString::fromStdString((fs::path(dir) / name).string())));
}

// The same with an alert over it, as the program's presenter shows it.
void screenshotWithAlert(QWidget* widget, const ui::Alert& alert, const char* name) {
    ui::QtAlertPresenter presenter;
    presenter.present(widget, alert);
    ui::AlertDialog* dialog = presenter.shownAlert(widget->window());
    ASSERT_NE(dialog, nullptr);
    dialog->adjustSize();
    QPixmap picture = widget->grab();
    const QPixmap box = dialog->grab();
    QPainter painter(&picture);
    painter.fillRect(picture.rect(), QColor(0, 0, 0, 100));
    painter.drawPixmap((picture.width() - box.width()) / 2, (picture.height() - box.height()) / 2, box);
    painter.end();
    const char* dir = std::getenv("SCREENSHOT_DIR");
    if (dir == nullptr || *dir == '\0') return;
    EXPECT_TRUE(picture.save(QString::fromStdString((fs::path(dir) / name).string())));
}

// An album that keeps each picture handed to it until the test lets it finish; a picture still
// pending when the album goes is lost, as when the program quits.
class HeldPhotoLibrary final : public services::PhotoLibrary {
public:
    services::PhotoAccess access() const override { return services::PhotoAccess::authorized; }
    void requestAccess(std::function<void(services::PhotoAccess)> done) override { done(access()); }
    bool albumExists(const std::string&) const override { return true; }
    void createAlbum(const std::string&, std::function<void(bool)> done) override { done(true); }
    void saveJpeg(const std::string&, std::vector<unsigned char>,
                  std::function<void(services::SavedPhoto)> done) override {
        std::lock_guard lock(mutex_);
        pending_.push_back(std::move(done));
    }
    size_t pending() const {
        std::lock_guard lock(mutex_);
        return pending_.size();
    }
    // Answers the oldest picture as the album would (from the caller's thread).
    void finish(services::SavedPhoto answer) {
        std::function<void(services::SavedPhoto)> done;
        {
            std::lock_guard lock(mutex_);
            done = std::move(pending_.front());
            pending_.erase(pending_.begin());
        }
        done(std::move(answer));
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::function<void(services::SavedPhoto)>> pending_;
};

// Holds every frame until opened: the scene's frames then wait for START, however busy the machine.
std::vector<uint8_t> readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class LiveSpeedTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui::setAlertPresenter(&alerts);
        registry.registerScene<SetupStub>("LiveSetup");
    }
    void TearDown() override {
        releaseFrames();
        navigator.reset();
        QApplication::processEvents();
        ui::setAlertPresenter(nullptr);
    }

    // The scene: a block entering after `lead` seconds of frames. Tests that hold the frames until
    // START need only the detector's warm-up; the others leave START time to come first.
    static capture::SyntheticScene scene(double speed = 600, double lead = 3) {
        capture::SyntheticScene s;
        s.speed = speed;
        s.startX = speed > 0 ? -160 - lead * speed : 1280 - lead * speed;
        s.fieldOfView = 60;
        return s;
    }

    LiveSpeed::Services services() {
        LiveSpeed::Services s;
        s.discoverCameras = testenv::findsCamera(camera);
        s.defaults = &defaults;
        s.photos = &photos;
        s.speaker = &speaker;
        s.deviceModel = "iPhone12,1";
        s.temporaryDir = dir / "tmp";
        fs::create_directories(dir / "tmp");
        s.frameGate = [this](double) {
            std::unique_lock lock(gateMutex);
            gateOpen.wait(lock, [this] { return !framesHeld; });
        };
        return s;
    }

    // Tests that compare a speed: no frame is searched before START, however long the machine
    // takes to get there, so the block always comes in after it.
    void holdFramesUntilStart() {
        std::lock_guard lock(gateMutex);
        framesHeld = true;
    }
    void start(LiveSpeed* screen) {
        screen->startTracking();
        releaseFrames();
    }
    void releaseFrames() {
        {
            std::lock_guard lock(gateMutex);
            framesHeld = false;
        }
        gateOpen.notify_all();
    }


    LiveSpeed* open(capture::SyntheticScene s, live::LiveSet set, LiveSpeed::Services extra = {}) {
        live::writeLiveSet(defaults, set);
        if (distRecord) defaults.set(kit::kDistDictKey, *distRecord);
        else defaults.remove(kit::kDistDictKey);
        camera = capture::SyntheticCamera::make(s);
        LiveSpeed::Services sv = services();
        if (extra.loadModel) sv.loadModel = extra.loadModel;
        if (extra.photos) sv.photos = extra.photos;
        if (extra.discoverCameras) sv.discoverCameras = extra.discoverCameras;
        if (extra.frameGate) sv.frameGate = extra.frameGate;
        if (extra.stampSnapshot) sv.stampSnapshot = extra.stampSnapshot;
        return testenv::showScreen<LiveSpeed>(navigator, registry, sv);
    }

    template <typename Pred>
    bool waitFor(Pred pred, double seconds = 60) {
        return testenv::processEventsUntil(pred, seconds);
    }

    size_t logSize() { return live::liveLog(defaults).entries().size(); }
    store::Dictionary logEntry(size_t i) { return *live::liveLog(defaults).entries()[i].get<store::Dictionary>(); }

    // Metres per second of the scene's block at 10 m with a 60 degree view.
    static double truth(double pixelsPerSecond) { return pixelsPerSecond / 1280 * 2 * std::tan(M_PI / 6) * 10; }

    // The first alert presented with this title, none when there was none.
    const ui::Alert* alerted(const char* title) const {
        for (const auto& r : alerts.presented())
            if (r.alert.title == title) return &r.alert;
        return nullptr;
    }

    std::optional<store::Dictionary> distRecord = kit::distDictText("10", "0", 0);  // what open() stores
    fs::path dir = testenv::freshDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    store::UserDefaults defaults{dir / "defaults.json"};
    services::FolderPhotoLibrary photos{dir / "Pictures"};
    services::RecordingSpeaker speaker;
    ui::RecordingAlertPresenter alerts;
    ui::SceneRegistry registry = app::storyboard();
    std::shared_ptr<capture::SyntheticCamera> camera;
    std::unique_ptr<ui::Navigator> navigator;
    std::mutex gateMutex;
    std::condition_variable gateOpen;
    bool framesHeld = false;
};

TEST_F(LiveSpeedTest, AResultIsShownSpokenWrittenAndLogged) {
    live::LiveSet set;
    set.voice = true;
    holdFramesUntilStart();
    LiveSpeed* screen = open(scene(600, 1), set);
    EXPECT_EQ(screen->unitText()->text(), "m/s");
    start(screen);
    EXPECT_EQ(screen->startBtn()->text(), "STOP");
    ASSERT_TRUE(waitFor([&] { return !screen->cameraView()->picture().isNull(); }));
    screenshot(screen, "live_speed_searching.png");
    ASSERT_TRUE(waitFor([&] { return logSize() == 1; })) << "no result";

    EXPECT_EQ(screen->startBtn()->text(), "START");
    EXPECT_NEAR(screen->results().speed, truth(600), truth(600) * 0.03);
    const auto entry = logEntry(0);
    const std::string speedText = *entry.at("speed").get<std::string>();
    EXPECT_EQ(*entry.at("speedUnit").get<std::string>(), "m/s");
    EXPECT_EQ(*entry.at("image").get<std::string>(), "");
    EXPECT_EQ(*entry.at("distance").get<std::string>(), "10.00 m") << "the distance it was measured at";
    EXPECT_NE(screen->speedText()->text().toStdString().find(speedText.substr(0, speedText.size() - 3)),
              std::string::npos);
    ASSERT_EQ(speaker.spoken.size(), 1u);
    EXPECT_EQ(speaker.spoken[0].text, speedText);
    EXPECT_NE(screen->results().resultsText.find("/30 fps"), std::string::npos);
    EXPECT_TRUE(screen->cameraView()->leftZone()->isHidden());

    screen->midFrameWriter()->flush();
    auto mid = image::decodeJpeg(readAll(dir / "tmp" / "mid.jpg"));
    ASSERT_TRUE(mid);
    EXPECT_EQ(mid->width, 1280);

    screenshot(screen, "live_speed_result.png");
}

// A million metres is no distance: the track ends with the alert, and no speed is shown, spoken or logged.
TEST_F(LiveSpeedTest, ARecordWithoutAUsableDistanceGivesNoSpeed) {
    // A distance out of range, and none ever set: a speed from either would be made up.
    for (auto record : {std::optional(kit::distDictText("1000000", "0", 0)), std::optional<store::Dictionary>()}) {
        SCOPED_TRACE(record ? "out of range" : "no record");
        distRecord = record;
        const size_t said = alerts.presented().size();
        live::LiveSet set;
        holdFramesUntilStart();
        LiveSpeed* screen = open(scene(600, 1), set);
        EXPECT_EQ(screen->distance(), 0);
        start(screen);
        // A guard only: the lossless camera waits for the screen however slow the machine is.
        ASSERT_TRUE(waitFor([&] { return alerts.presented().size() > said; }, 60)) << "the measurement did not end";
        ASSERT_EQ(alerts.presented().size(), said + 1);
        const ui::Alert& alert = alerts.presented().back().alert;
        EXPECT_EQ(alert.title, "No distance set");
        EXPECT_EQ(alert.message->text, "Set the distance or measure the object size in Settings");
        EXPECT_EQ(screen->startBtn()->text(), "START");
        EXPECT_EQ(screen->speedText()->text(), "00");
        EXPECT_EQ(screen->results().speed, 0);
        EXPECT_EQ(logSize(), 0u);
        EXPECT_TRUE(speaker.spoken.empty());
        navigator.reset();
    }
}

TEST_F(LiveSpeedTest, ASnapshotGoesIntoTheAlbumAndTheLogNamesIt) {
    live::LiveSet set;
    set.snapShot = true;
    set.snapSpeed = 1;
    set.speedBtn = 1;
    set.speedUnit = "km/h";
    set.unitCorr = 3.6;
    holdFramesUntilStart();
    LiveSpeed* screen = open(scene(-700, 1), set);
    const bool album = waitFor([&] { return photos.albumExists("Quorvex"); });
    start(screen);
    ASSERT_TRUE(album);
    ASSERT_TRUE(waitFor([&] { return logSize() == 1 && !logEntry(0).at("image").get<std::string>()->empty(); }))
        << "no result, or its picture is not named";
    EXPECT_EQ(logSize(), 1u);
    const auto entry = logEntry(0);
    const std::string image = *entry.at("image").get<std::string>();
    const auto jpeg = readAll(dir / "Pictures" / "Quorvex" / image);
    EXPECT_EQ(image::jpegDescription(jpeg), *entry.at("speed").get<std::string>() + " km/h");
    EXPECT_NEAR(screen->results().speed, truth(700) * 3.6, truth(700) * 3.6 * 0.03);
}

TEST_F(LiveSpeedTest, ReturningFromTheSettingsStopsTheMeasurementAndReadsThemAgain) {
    live::LiveSet set;
    LiveSpeed* screen = open(scene(600), set);
    screen->startTracking();
    ASSERT_TRUE(screen->isTracking());
    screen->showSetup();
    QApplication::processEvents();
    ASSERT_EQ(navigator->depth(), 3);
    EXPECT_NEAR(SetupStub::received.camFov, 2 * std::tan(M_PI / 6), 1e-12);
    EXPECT_FALSE(SetupStub::received.hasWide);
    EXPECT_TRUE(SetupStub::received.newDevice);

    set.speedBtn = 2;
    set.speedUnit = "mph";
    set.unitCorr = 2.237;
    live::writeLiveSet(defaults, set);
    defaults.set(kit::kDistDictKey, kit::distDictText("12.5", "0", 1));
    navigator->pop();
    QApplication::processEvents();

    EXPECT_FALSE(screen->isTracking());
    EXPECT_EQ(screen->startBtn()->text(), "START");
    EXPECT_EQ(screen->unitText()->text(), "mph");
    EXPECT_DOUBLE_EQ(screen->distance(), 12.5 * 0.305);
}

// With the program's settings and results scenes: both transitions open them with the hand-overs.
TEST_F(LiveSpeedTest, TheSettingsAndResultsScenesOpenFromTheScreen) {
    kit::setProgramServices({&defaults, nullptr, nullptr, {}});
    ui::SceneRegistry program = app::storyboard();
    live::registerLiveSetupAndResultScenes(program);
    live::writeLiveSet(defaults, {});
    camera = capture::SyntheticCamera::make(scene(600));
    navigator = std::make_unique<ui::Navigator>(program);
    navigator->resize(1280, 800);
    navigator->setRoot(new ui::Screen);
    auto* screen = new LiveSpeed(services());
    navigator->push(screen);
    navigator->show();
    QApplication::processEvents();

    screen->startTracking();
    screen->showSetup();
    QApplication::processEvents();
    EXPECT_NE(dynamic_cast<live::LiveSetup*>(navigator->top()), nullptr);
    navigator->pop();
    QApplication::processEvents();
    EXPECT_EQ(navigator->top(), screen);
    EXPECT_FALSE(screen->isTracking());

    screen->showResults();
    QApplication::processEvents();
    EXPECT_NE(dynamic_cast<live::LiveResults*>(navigator->top()), nullptr);
    navigator.reset();
    kit::setProgramServices({});
}

TEST_F(LiveSpeedTest, LeavingMidMeasurementStopsCaptureAndDetection) {
    live::LiveSet set;
    set.objectType = 1;  // car: requests run on the detection queue after the first hit
    auto model = std::make_shared<SlowCarModel>();
    LiveSpeed::Services extra;
    extra.loadModel = [model] { return model; };
    // A slow crossing (about ten seconds in view), so that even on a busy machine that drops most
    // frames the measurement is still under way when the screen is left.
    capture::SyntheticScene paced = scene(150);
    paced.lossless = false;  // frames at their own times, so the slow model keeps up as on a phone
    LiveSpeed* screen = open(paced, set, extra);
    QPointer<LiveSpeed> alive(screen);
    // When no frame reaches the tracker for a second (a process starved on a very busy machine), the
    // car counts as lost and that measurement ends by itself; START again until one is under way
    // with the model answering.
    int callsAtStart = 0;
    ASSERT_TRUE(waitFor([&] {
        if (!screen->isTracking()) {
            callsAtStart = model->calls;
            screen->startTracking();
            return false;
        }
        return model->calls >= callsAtStart + 3 && screen->isTracking();
    }));
    const size_t logged = logSize(), alerted = alerts.presented().size();

    screen->goBack();
    EXPECT_FALSE(camera->isStreaming());
    const int calls = model->calls;
    ASSERT_TRUE(waitFor([&] { return alive.isNull(); }));
    EXPECT_EQ(navigator->depth(), 1);
    EXPECT_EQ(model->calls, calls);
    // Leaving keeps nothing and says nothing.
    EXPECT_EQ(logSize(), logged);
    EXPECT_EQ(alerts.presented().size(), alerted);
}

TEST_F(LiveSpeedTest, PoppedByTheNavigatorTheCaptureStopsBeforeTheScreenIsDeleted) {
    live::LiveSet set;
    LiveSpeed* screen = open(scene(900), set);
    QPointer<LiveSpeed> alive(screen);
    screen->startTracking();
    ASSERT_TRUE(waitFor([&] { return camera->firstFrameTime() > 0; }));
    navigator->pop();
    EXPECT_FALSE(camera->isStreaming());
    EXPECT_FALSE(alive.isNull());  // deleted later, with nothing running any more
    ASSERT_TRUE(waitFor([&] { return alive.isNull(); }));
}

// The program's own wiring: the demo clip beside the program is the camera when none is
// configured, with the demo's view angle, and it shows the demo's speed at the demo's distance.
TEST_F(LiveSpeedTest, TheProgramsServicesPlayTheDemoClipAndMeasureItsSpeed) {
    setenv("QUORVEX_AUDIO", "0", 1);
    settings::reloadPlatform();
    auto& standard = store::UserDefaults::standard();
    standard.set(kit::kDistDictKey, kit::distDictText("20", "0", 0));
    live::liveLog(standard).clear();
    // The clip plays in real time and loops: a busy machine drops frames and a crossing may be
    // under way at START or be refused; the automatic restart waits for the next one.
    live::LiveSet set;
    set.autoReset = true;
    live::writeLiveSet(standard, set);
    navigator = std::make_unique<ui::Navigator>(registry);
    navigator->resize(1280, 800);
    navigator->setRoot(new ui::Screen);
    auto* screen = new LiveSpeed;
    navigator->push(screen);
    navigator->show();
    ASSERT_TRUE(screen->camera().hasCamera());
    EXPECT_NE(screen->camera().currentCamera()->name().find("demo.mov"), std::string::npos);
    EXPECT_NEAR(screen->camFov(), 2 * std::tan(M_PI / 6), 1e-12);
    screen->startTracking();
    // The ball needs about three seconds to cross, and comes again every four.
    ASSERT_TRUE(waitFor([&] { return !live::liveLog(standard).entries().empty(); }, 120));
    EXPECT_NEAR(screen->results().speed, 8.0, 8.0 * 0.03);
    screenshot(screen, "live_speed_demo.png");
    navigator.reset();
    standard.remove(live::kLiveSetKey);
    unsetenv("QUORVEX_AUDIO");
    settings::reloadPlatform();
}

TEST_F(LiveSpeedTest, DestroyingTheScreenWhileFramesFlowIsClean) {
    live::LiveSet set;
    open(scene(900), set)->startTracking();
    ASSERT_TRUE(waitFor([&] { return camera->firstFrameTime() > 0; }));
    navigator.reset();  // the screen goes with its navigator, frames still coming
    EXPECT_FALSE(camera->isStreaming());
    QApplication::processEvents();
    EXPECT_EQ(logSize(), 0u);
}

// With snapshots on the result is logged as it is shown; the album's answer names the picture in
// that same entry, so a picture still on its way when the program quits costs only the name.
TEST_F(LiveSpeedTest, ASnapshotResultIsLoggedAtOnceAndTheAlbumNamesItsPictureLater) {
    enum class Then { quit, saved, failed, logCleared };
    const struct {
        const char* name;
        Then then;
        size_t entries;
        const char* image;
        bool alert;
    } cases[] = {
        {"the program quits before the album has the picture", Then::quit, 1, "", false},
        {"the album stores it", Then::saved, 1, "IMG_20260101_120000.jpg", false},
        {"the album fails", Then::failed, 1, "", true},
        {"the log is cleared before the album answers", Then::logCleared, 0, "", false},
    };
    live::LiveSet set;
    set.snapShot = true;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        live::liveLog(defaults).clear();
        const size_t alertsBefore = alerts.presented().size();
        auto album = std::make_unique<HeldPhotoLibrary>();
        holdFramesUntilStart();
        LiveSpeed::Services extra;
        extra.photos = album.get();
        LiveSpeed* screen = open(scene(600, 1), set, extra);
        start(screen);
        ASSERT_TRUE(waitFor([&] { return album->pending() == 1; })) << "no snapshot";
        switch (k.then) {
            case Then::quit:
                navigator.reset();
                album.reset();
                break;
            case Then::saved: album->finish({true, dir / "Pictures" / "Quorvex" / k.image, ""}); break;
            case Then::failed: album->finish({false, {}, "The disk is full."}); break;
            case Then::logCleared:
                live::liveLog(defaults).clear();
                album->finish({true, dir / "Pictures" / "Quorvex" / "IMG_20260101_120000.jpg", ""});
                break;
        }
        // Whatever the album's answer posted to the main queue has run once this has.
        bool settled = false;
        dispatch::mainQueue().post([&] { settled = true; });
        ASSERT_TRUE(waitFor([&] { return settled; }));
        QApplication::processEvents();  // the alert comes one turn later

        ASSERT_EQ(logSize(), k.entries);
        if (k.entries > 0) {
            const auto entry = logEntry(0);
            EXPECT_EQ(*entry.at("image").get<std::string>(), k.image);
            EXPECT_FALSE(entry.at("speed").get<std::string>()->empty());
        }
        EXPECT_EQ(alerts.presented().size(), alertsBefore + (k.alert ? 1 : 0));
        if (k.alert) {
            EXPECT_EQ(alerts.presented().back().alert.title, "Failed to save image");
        }
        navigator.reset();
        QApplication::processEvents();
    }
}

// A distance removed in the settings is gone for the measurements of this run too.
TEST_F(LiveSpeedTest, ADistanceRemovedInTheSettingsIsNotMeasuredAtAnyMore) {
    distRecord = kit::distDictText("20", "8", 0);
    LiveSpeed* screen = open(scene(600), live::LiveSet{});
    EXPECT_DOUBLE_EQ(screen->session().distance(), 20);
    defaults.remove(kit::kDistDictKey);  // as the settings store an emptied field
    screen->session().applySettings();    // as on coming back from them
    EXPECT_EQ(screen->session().distance(), 0);
    EXPECT_EQ(screen->session().distanceR(), 0);
}

// The result is on disk before its picture is drawn and encoded (which takes a while on the main
// queue); a picture that cannot be made leaves that one entry, without an image.
TEST_F(LiveSpeedTest, ASnapshotResultIsOnDiskBeforeItsPictureIsMade) {
    live::LiveSet set;
    set.snapShot = true;
    for (const bool pictureMade : {true, false}) {
        SCOPED_TRACE(pictureMade ? "the picture is made" : "the picture cannot be made");
        live::liveLog(defaults).clear();
        auto album = std::make_unique<HeldPhotoLibrary>();
        std::optional<size_t> onDiskWhenDrawn;
        holdFramesUntilStart();
        LiveSpeed::Services extra;
        extra.photos = album.get();
        extra.stampSnapshot = [&](const image::BgraImage&, const std::string&, const std::string&,
                                  std::string* error) -> std::optional<std::vector<uint8_t>> {
            onDiskWhenDrawn = live::liveLog(defaults).flush() ? logSize() : 0;
            if (pictureMade) return std::vector<uint8_t>{0xff, 0xd8, 0xff, 0xd9};
            if (error) *error = "Could not compress image";
            return std::nullopt;
        };
        LiveSpeed* screen = open(scene(600, 1), set, extra);
        start(screen);
        ASSERT_TRUE(waitFor([&] { return onDiskWhenDrawn.has_value(); })) << "no snapshot";
        EXPECT_EQ(*onDiskWhenDrawn, 1u);
        bool settled = false;
        dispatch::mainQueue().post([&] { settled = true; });
        ASSERT_TRUE(waitFor([&] { return settled; }));
        EXPECT_EQ(album->pending(), pictureMade ? 1u : 0u);
        ASSERT_EQ(logSize(), 1u) << "logged once";
        EXPECT_EQ(*logEntry(0).at("image").get<std::string>(), "");
        navigator.reset();
        QApplication::processEvents();
    }
}

// A camera that fails while measuring: an alert names it and what failed, the log has it, and the
// measurement ends with the automatic restart disarmed, instead of waiting for frames forever.
TEST_F(LiveSpeedTest, ACameraFailingWhileMeasuringIsAnnouncedAndEndsTheMeasurement) {
    live::LiveSet set;
    set.autoReset = true;
    holdFramesUntilStart();
    LiveSpeed* screen = open(scene(600), set);
    qlog::Capture log;
    screen->startTracking();
    camera->failAfter(5, "camera /dev/video0 was disconnected");  // long before the block comes
    releaseFrames();
    ASSERT_TRUE(screen->isAutostarting());
    ASSERT_TRUE(waitFor([&] { return !alerts.presented().empty(); })) << "nothing said";
    const ui::Alert& alert = alerts.presented().back().alert;
    EXPECT_EQ(alert.title, "Camera problem");
    ASSERT_TRUE(alert.message);
    EXPECT_EQ(alert.message->text, "Camera /dev/video0 was disconnected");
    EXPECT_TRUE(log.contains("camera /dev/video0 was disconnected"));
    EXPECT_FALSE(screen->isTracking());
    EXPECT_FALSE(screen->isAutostarting());
    EXPECT_EQ(screen->startBtn()->text(), "START");
    EXPECT_EQ(logSize(), 0u);

    // START again: no frame can come, so it says why instead of measuring for ever; while the
    // alert that says so is open, it is not said a second time.
    const size_t said = alerts.presented().size();
    screen->startTracking();
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    EXPECT_EQ(alerts.presented().size(), said) << "the same problem stacked in a second alert";
    ASSERT_TRUE(alerts.tap(QStringLiteral("Close")));
    screen->startTracking();
    EXPECT_FALSE(screen->isTracking());
    EXPECT_EQ(screen->startBtn()->text(), "START");
    ASSERT_TRUE(waitFor([&] { return alerts.presented().size() > said; }));
    EXPECT_EQ(alerts.presented().back().alert.message->text, "Camera /dev/video0 was disconnected");
}

// The program's discovery with a camera device or a movie configured that cannot be opened: the
// screen says which, why, and what it shows instead.
TEST_F(LiveSpeedTest, AConfiguredCameraOrMovieThatCannotBeOpenedIsAnnounced) {
    const fs::path demo = dir / "demo.mov";
    clips::BlockClip clip;
    clip.duration = 1;
    std::string error;
    ASSERT_TRUE(clips::writeBlockClip(demo.string(), clip, &error)) << error;
    const fs::path noise = dir / "noise.mov";
    {
        std::mt19937 random(7);
        std::ofstream out(noise, std::ios::binary);
        for (int i = 0; i < 64 * 1024; ++i) out.put(char(random() & 0xFF));
    }
    const struct {
        const char* name;
        std::string device, movie;
        std::string named;     // in the message: the source
        const char* reason;    // in the message: what failed
        const char* instead;   // in the message: what the screen shows now
        bool picture;
    } cases[] = {
        {"a camera device that is not there", "/dev/video0", "", "/dev/video0", "No such file or directory",
         "The demo clip plays instead.", true},
        {"a movie of random bytes", "", noise.string(), noise.string(), "cannot be read",
         "There is no camera picture.", false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        capture::FakeV4l2Device device({{capture::PixelFormat::yuyv, 1280, 720, {30}}});
        device.failOpen(ENOENT);
        capture::CameraSettings configured;
        configured.wideDevice = k.device;
        configured.movieFile = k.movie;
        configured.demoClip = demo.string();
        LiveSpeed::Services extra;
        extra.discoverCameras = [&] { return capture::discoverCameras(configured, device); };
        const size_t alertsBefore = alerts.presented().size();
        qlog::Capture log;
        LiveSpeed* screen = open(scene(600), {}, extra);
        ASSERT_TRUE(waitFor([&] { return alerts.presented().size() > alertsBefore; })) << "nothing said";
        const ui::Alert& alert = alerts.presented().back().alert;
        EXPECT_EQ(alert.title, "Camera problem");
        ASSERT_TRUE(alert.message);
        const std::string message = alert.message->text.toStdString();
        EXPECT_NE(message.find(k.named), std::string::npos) << message;
        EXPECT_NE(message.find(k.reason), std::string::npos) << message;
        EXPECT_NE(message.find(k.instead), std::string::npos) << message;
        EXPECT_TRUE(log.contains(k.named));
        EXPECT_EQ(screen->camera().hasCamera(), k.picture);
        if (k.picture) {
            EXPECT_NE(screen->camera().currentCamera()->name().find("demo.mov"), std::string::npos);
            ASSERT_TRUE(waitFor([&] { return !screen->cameraView()->picture().isNull(); }));
            screenshotWithAlert(screen, alert, "live_speed_camera_problem.png");
        } else {
            screenshotWithAlert(screen, alert, "live_speed_movie_problem.png");
        }
        navigator.reset();
        QApplication::processEvents();
    }
}

}  // namespace

namespace {

// START pressed while the block is already crossing: whatever the screen makes of it is right or
// nothing, the results get no wrong or negative speed, and looking at it again after the settings
// shows nothing new.
TEST_F(LiveSpeedTest, ACrossingUnderWayAtStartIsMeasuredRightOrIgnored) {
    for (double startX : {300.0, 900.0}) {
        for (double speed : {600.0, -600.0}) {
            SCOPED_TRACE(std::to_string(startX) + " px, " + std::to_string(speed) + " px/s");
            live::liveLog(defaults).clear();
            capture::SyntheticScene s = scene(speed);
            s.startX = startX;
            s.frameLimit = 90;
            holdFramesUntilStart();
            LiveSpeed* screen = open(s, {});
            start(screen);
            ASSERT_TRUE(waitFor([&] { return screen->camera().deliveredFrames() >= 90; }));
            ASSERT_TRUE(waitFor([&] { return !screen->isTracking() || logSize() == 0; }));
            QApplication::processEvents();
            const std::string shown = screen->speedText()->text().toStdString();
            const live::LiveResultsHandover results = screen->resultsHandover();
            if (logSize() == 1) {
                EXPECT_NEAR(screen->results().speed, truth(600), truth(600) * 0.03);
                EXPECT_GT(results.regression.slope, 0);
            } else {
                EXPECT_EQ(logSize(), 0u);
                EXPECT_EQ(shown, "00");
                EXPECT_EQ(results.resultsText, live::kNoResultsText);
                EXPECT_TRUE(results.resultsArray.empty());
            }
            screen->showSetup();
            QApplication::processEvents();
            navigator->pop();
            QApplication::processEvents();
            EXPECT_EQ(screen->speedText()->text().toStdString(), shown);
            EXPECT_LE(logSize(), 1u);
            navigator.reset();
        }
    }
}

// A key as a keyboard user presses it: to the focused control, else to the window.
void press(QWidget* window, QKeyCombination key) {
    QWidget* target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : window;
    QTest::keyClick(target, key.key(), key.keyboardModifiers());
}

TEST_F(LiveSpeedTest, AKeyboardAloneWalksFromTheMenuToAResultAndItsResultsAndBack) {
    // The program's window with its menu, Live Speed on the synthetic camera and the real
    // settings and results screens.
    defaults.set("version", store::Value(1220));
    defaults.set("runno", store::Value(3));
    defaults.set(kit::kDistDictKey, *distRecord);
    live::writeLiveSet(defaults, live::LiveSet{});
    kit::setProgramServices({&defaults, nullptr, nullptr, {}});
    camera = capture::SyntheticCamera::make(scene(600, 1));
    holdFramesUntilStart();
    ui::SceneRegistry program = app::storyboard();
    app::registerMainMenu(program);
    program.registerFactory("LiveSpeed", typeid(void), [this](const std::any&) -> ui::Screen* {
        return new LiveSpeed(services());
    });
    live::registerLiveSetupAndResultScenes(program);
    auto window = std::make_unique<ui::MainWindow>(program);
    window->navigator()->setRootScene("mainMenu");
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    ui::Navigator* nav = window->navigator();

    // The menu's first entry has the focus: Enter opens Live Speed, whose START has it then.
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(qobject_cast<QAbstractButton*>(QApplication::focusWidget())->text(), "Live Speed");
    press(window.get(), Qt::Key_Return);
    auto* screen = qobject_cast<LiveSpeed*>(nav->top());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), screen->startBtn());

    // Space starts; the crossing gives a result.
    press(window.get(), Qt::Key_Space);
    EXPECT_EQ(screen->startBtn()->text(), "STOP");
    releaseFrames();
    ASSERT_TRUE(waitFor([&] { return logSize() == 1; })) << "no result";
    EXPECT_EQ(screen->startBtn()->text(), "START");

    // Tab to Results, Enter opens them with this result; Escape goes back, and again to the menu.
    press(window.get(), Qt::Key_Tab);
    ASSERT_NE(qobject_cast<QAbstractButton*>(QApplication::focusWidget()), nullptr);
    EXPECT_EQ(qobject_cast<QAbstractButton*>(QApplication::focusWidget())->text(), "Results");
    press(window.get(), Qt::Key_Return);
    auto* results = qobject_cast<live::LiveResults*>(nav->top());
    ASSERT_NE(results, nullptr);
    QApplication::processEvents();
    EXPECT_FALSE(results->speedGraph->pixmap().isNull());
    EXPECT_EQ(results->logArray().size(), 1u);
    press(window.get(), Qt::ALT | Qt::Key_Left);
    ASSERT_EQ(nav->top(), screen);
    EXPECT_EQ(QApplication::focusWidget(), screen->startBtn()) << "Space would not start again";
    press(window.get(), Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return qobject_cast<app::mainMenu*>(nav->top()) != nullptr; }));
    EXPECT_EQ(nav->depth(), 1);
    window.reset();
    kit::setProgramServices({});
}

TEST_F(LiveSpeedTest, AtDesktopSizesTheControlsStayApartOnThePicture) {
    holdFramesUntilStart();
    LiveSpeed* screen = open(scene(600, 1), live::LiveSet{});
    start(screen);
    ASSERT_TRUE(waitFor([&] { return logSize() == 1; })) << "no result";
    const struct {
        const char* name;
        QSize size;
    } sizes[] = {{"1280x800", {1280, 800}}, {"1920x1080", {1920, 1080}}, {"528x538", {528, 538}}};
    for (const auto& k : sizes) {
        SCOPED_TRACE(k.name);
        navigator->resize(k.size);
        QApplication::processEvents();
        const QList<QPushButton*> buttons = screen->findChildren<QPushButton*>();
        ASSERT_EQ(buttons.size(), 4);
        const QRect speed(screen->speedText()->mapTo(screen, QPoint(0, 0)), screen->speedText()->size());
        for (qsizetype i = 0; i < buttons.size(); ++i) {
            const QRect a(buttons[i]->mapTo(screen, QPoint(0, 0)), buttons[i]->size());
            EXPECT_TRUE(screen->rect().contains(a)) << buttons[i]->text().toStdString() << " leaves the screen";
            EXPECT_FALSE(a.intersects(speed)) << buttons[i]->text().toStdString() << " covers the speed";
            for (qsizetype j = i + 1; j < buttons.size(); ++j) {
                const QRect b(buttons[j]->mapTo(screen, QPoint(0, 0)), buttons[j]->size());
                EXPECT_FALSE(a.intersects(b)) << buttons[i]->text().toStdString() << " and "
                                              << buttons[j]->text().toStdString() << " collide";
            }
        }
        EXPECT_TRUE(screen->rect().contains(speed)) << "the speed is cut";
        screenshot(screen, (std::string("live_speed_") + k.name + ".png").c_str());
    }
}

}  // namespace
