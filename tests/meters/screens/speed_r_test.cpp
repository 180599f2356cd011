// Divad E's screen, two of them on a virtual network as the two devices of a pair, driven as a
// user drives them: the roles chosen in the settings, the clocks synchronised, START on one arming
// both, the start and finish frames, the value on both screens. And one screen alone: the band
// where the trigger looks, the sensitivity, leaving.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "kit/widgets/preview_view.h"
#include "live/synthetic_scene.h"
#include "fakes/capture/fake_camera_access.h"
#include "fakes/capture/synthetic_camera.h"
#include "meters/screens/setup_speed_r.h"
#include "meters/screens/speed_r.h"
#include "platform/image/codec.h"
#include "platform/net/virtual_peer_links.h"
#include "platform/services/photo_library.h"
#include "platform/ui/controls/segmented_control.h"
#include "support/camera_screen.h"
#include "support/qt_events.h"
#include "support/window_test.h"

namespace meters {
namespace {

using livetest::PixelBox;
using livetest::sceneFrame;

constexpr double kShift = 1000;                     // the start device's clock runs this far ahead
constexpr PixelBox kAcrossTheBand{560, 300, 720, 420};

namespace fs = std::filesystem;

std::vector<fs::path> jpegsIn(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.path().extension() == ".jpg") files.push_back(e.path());
    return files;
}

// Pixels of the area that are near white (the stamp's text).
int brightPixels(const image::BgraImage& picture, const QRect& area) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const uint8_t* p = picture.pixels.data() + static_cast<size_t>(picture.rowBytes) * y + 4 * x;
            n += p[0] > 225 && p[1] > 225 && p[2] > 225;
        }
    return n;
}

double secondsSinceStart() {
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One device: its clock, its album, its navigator with the Divad E screen over a blank root.
struct Device {
    Device(std::string n, double s) : name(std::move(n)), shift(s) {}
    std::string name;
    double shift = 0;
    std::unique_ptr<services::FolderPhotoLibrary> photos;
    std::unique_ptr<ui::Navigator> navigator;
    speedR* screen = nullptr;
    std::vector<TimingResult> results;

    double clock() const { return secondsSinceStart() + shift; }
};

class SpeedRTest : public testenv::WindowTest {
protected:
    SpeedRTest() { registerSetupSpeedR(registry); }
    ~SpeedRTest() override {
        for (Device* d : {&a, &b}) d->navigator.reset();
        testenv::deleteLaterNow();
    }

    void open(Device& d, std::function<void(speedR::Services&)> more = {}) {
        fs::create_directories(dir / d.name);  // the pictures folder can be made there
        d.photos = std::make_unique<services::FolderPhotoLibrary>(dir / d.name / "Pictures");
        speedR::Services s;
        s.session.defaults = defaults.get();
        s.session.photos = d.photos.get();
        s.session.linkFactory = network.factory(d.name, [shift = d.shift](double t) { return t + shift; });
        s.session.link.clock = [&d] { return d.clock(); };
        s.session.link.fastInterval = 0.02;
        s.session.link.slowInterval = 0.5;
        s.session.wallClock = [] { return 1.8e9; };
        s.session.reArmDelay = 0.05;
        s.session.snapDelay = 0.05;
        // No camera unless `more` gives one: the test hands each device its frames.
        if (more) more(s);
        d.screen = testenv::showScreen<speedR>(d.navigator, registry, s);
        d.screen->setResultObserver([&d](const TimingResult& r) { d.results.push_back(r); });
    }

    // Runs the event loop and the network until `done`.
    template <typename Pred>
    bool waitFor(Pred done, double seconds = 60) {
        return testenv::processEventsUntil(
            [&] {
                network.deliver(secondsSinceStart());
                return done();
            },
            seconds);
    }

    setupSpeedR* openSettings(Device& d) {
        d.screen->showSetup();
        testenv::deleteLaterNow();
        return d.screen->setRemote();
    }
    static void choose(ui::SegmentedControl* control, int segment) {
        control->setSelectedSegmentIndex(segment);
        emit control->valueChanged(segment);
    }
    // The frames a device's camera would give: still ones past the trigger's first second, then a
    // box 160 px long crossing at 1200 px/s, its front on the line in the band's middle at `time`
    // on the device's clock.
    static void crossing(Device& d, double time) {
        for (int i = 0; i < 31; ++i) d.screen->session().frameArrived(sceneFrame(time - 2 + i / 30.0));
        for (int i = -12; i <= 12; ++i) {
            const int front = 640 + 40 * i;
            d.screen->session().frameArrived(
                sceneFrame(time + i / 30.0, {PixelBox{front - 160, kAcrossTheBand.y0, front, kAcrossTheBand.y1}}));
        }
    }
    static QString info(const Device& d) { return d.screen->infoLabel()->text(); }
    static QString value(const Device& d) { return d.screen->speedText()->text(); }

    net::VirtualNetwork network{secondsSinceStart};
    Device a{"start", kShift}, b{"finish", 0};
};

TEST_F(SpeedRTest, TwoDevicesPairSynchroniseAndTimeTheObject) {
    open(a);
    open(b);

    // The first device becomes the Start Sender: its settings close at once and it advertises.
    setupSpeedR* settingsA = openSettings(a);
    ASSERT_NE(settingsA, nullptr);
    choose(settingsA->startModeBar, static_cast<int>(TimingMode::startSender));
    ASSERT_TRUE(waitFor([&] { return a.navigator->top() == a.screen; }));
    EXPECT_EQ(a.screen->session().settings().mode, TimingMode::startSender);

    // The other searches, finds it, synchronises; its distance and unit are set on the way.
    setupSpeedR* settingsB = openSettings(b);
    choose(settingsB->startModeBar, static_cast<int>(TimingMode::diravErovi));
    ASSERT_TRUE(waitFor([&] { return settingsB->syncBtn->isEnabled(); })) << "the Start Sender is found";
    settingsB->distField->setText("20");
    choose(settingsB->speedUnitBtn, 1);  // km/h
    settingsB->snapBtn->setChecked(true);
    settingsB->syncBtn->click();
    ASSERT_TRUE(waitFor([&] { return settingsB->syncText->text().startsWith("Ready to run"); }))
        << settingsB->syncText->text().toStdString();
    EXPECT_EQ(settingsB->syncProg->value(), settingsB->syncProg->maximum());
    EXPECT_FALSE(settingsB->syncBtn->isEnabled());
    settingsB->goBack();
    ASSERT_TRUE(waitFor([&] { return b.navigator->top() == b.screen; }));
    EXPECT_EQ(b.screen->unitText()->text(), " km/h");

    // The settings opened again show where the synchronisation stands, not their first words.
    setupSpeedR* again = openSettings(b);
    EXPECT_TRUE(again->syncText->text().startsWith("Ready to run")) << again->syncText->text().toStdString();
    again->goBack();
    ASSERT_TRUE(waitFor([&] { return b.navigator->top() == b.screen; }));

    // START on the finish device arms both.
    b.screen->startBtn()->click();
    ASSERT_TRUE(waitFor([&] { return a.screen->startBtn()->text() == "STOP"; })) << "the peer is armed";
    EXPECT_EQ(b.screen->startBtn()->text(), "STOP");
    EXPECT_EQ(b.screen->cameraView()->trackZone()->color(), a.screen->cameraView()->trackZone()->color());

    // The object passes the start line, then, half a second later, the finish line.
    const double start = secondsSinceStart();
    crossing(a, start + kShift);
    ASSERT_TRUE(waitFor([&] { return info(b) == "Start time received"; })) << info(b).toStdString();
    EXPECT_EQ(info(a), "Start time sent");
    EXPECT_EQ(a.screen->startBtn()->text(), "START") << "a trigger disarms";
    crossing(b, start + 0.5);
    ASSERT_TRUE(waitFor([&] { return !b.results.empty() && info(a) == "Speed received"; }));

    // 20 m in 0.5 s: 144 km/h, the clock difference of 1000 s taken out. (The virtual network runs on
    // the real clock, so a busy machine may shift the estimate by a few milliseconds.)
    const TimingResult& r = b.results.front();
    EXPECT_NEAR(r.interval, 0.5, 0.05);
    EXPECT_NEAR(r.value, 20 * 3.6 / r.interval, 1e-6);
    EXPECT_EQ(r.decimals, 0) << "above 99.9 no decimals";
    EXPECT_TRUE(value(b).contains(QString::fromStdString(r.text))) << value(b).toStdString();
    EXPECT_TRUE(value(a).contains(QString::fromStdString(r.text))) << "the start device shows the same value";
    EXPECT_EQ(a.screen->unitText()->text(), " km/h");
    // Under the value, the finish device shows the time with how far it may be off.
    EXPECT_TRUE(b.screen->timeText()->isVisibleTo(b.screen));
    EXPECT_TRUE(b.screen->timeText()->text().contains(QStringLiteral(" s \u00b1 "))) << b.screen->timeText()->text().toStdString();

    // The finish frame goes to the finish device's album with the value stamped on its top left.
    const fs::path album = dir / b.name / "Pictures" / "Quorvex";
    ASSERT_TRUE(waitFor([&] { return jpegsIn(album).size() == 1; })) << album;
    std::ifstream in(jpegsIn(album).front(), std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto snap = image::decodeJpeg(bytes);
    ASSERT_TRUE(snap);
    EXPECT_EQ(snap->width, 1280);
    EXPECT_EQ(snap->height, 720);
    EXPECT_GT(brightPixels(*snap, QRect(10, 10, 300, 60)), 100) << "the value line";
    EXPECT_GT(brightPixels(*snap, QRect(10, 682, 600, 30)), 100) << "the date line";
    EXPECT_EQ(brightPixels(*snap, QRect(900, 150, 300, 100)), 0) << "the frame itself is grey there";
}

// A returning user finds the role chosen last time selected; opening the settings searches at once,
// since choosing the selected segment again does nothing.
TEST_F(SpeedRTest, TheRoleChosenOnAnEarlierVisitSearchesWhenTheSettingsOpen) {
    open(a);
    choose(openSettings(a)->startModeBar, static_cast<int>(TimingMode::startSender));
    SpeedRSettings meter;
    meter.mode = TimingMode::diravErovi;
    meter.distance = 20;
    open(b);
    defaults->set(kSetSpeedRemoteKey, store::Value(setSpeedRemoteRecord(meter)));
    b.screen->session().appear();  // as when it comes on screen with that record

    setupSpeedR* settings = openSettings(b);
    EXPECT_EQ(settings->startModeBar->selectedSegmentIndex(), static_cast<int>(TimingMode::diravErovi));
    ASSERT_TRUE(waitFor([&] { return settings->syncBtn->isEnabled(); })) << settings->syncText->text().toStdString();
    settings->syncBtn->click();
    ASSERT_TRUE(waitFor([&] { return settings->syncText->text().startsWith("Ready to run"); }));
}

// The camera comes through the permission gate, as on every camera screen, said in the same words;
// a camera the session cannot open is said once, by the session with its reason.
TEST_F(SpeedRTest, TheCameraComesThroughThePermissionGate) {
    for (auto c : testenv::kCameraGateCases) {
        SCOPED_TRACE(c.name);
        if (!c.withCamera) c.alert = "Camera problem";
        capture::FakeCameraAccess access(c.status);
        auto camera = capture::SyntheticCamera::make(capture::SyntheticScene{});
        const size_t before = alerts.presented().size();
        open(a, [&](speedR::Services& s) {
            s.cameraAccess = &access;
            if (c.withCamera) s.session.discoverCameras = testenv::findsCamera(camera);
            else s.session.discoverCameras = [] { return capture::DiscoveredCameras{}; };
        });
        if (c.alert) {
            ASSERT_TRUE(waitFor([&] {
                for (size_t i = before; i < alerts.presented().size(); ++i)
                    if (alerts.presented()[i].alert.title == c.alert) return true;
                return false;
            }));
            EXPECT_TRUE(a.screen->cameraView()->picture().isNull());
            EXPECT_EQ(alerts.presented().size(), before + 1) << "one alert";
        } else {
            EXPECT_TRUE(waitFor([&] { return !a.screen->cameraView()->picture().isNull(); }));
            EXPECT_EQ(alerts.presented().size(), before);
        }
        a.navigator.reset();
        testenv::deleteLaterNow();
    }
}

TEST_F(SpeedRTest, TheBandIsWhereTheTriggerLooksAndTheSliderSetsItsSensitivity) {
    open(a);
    speedR* s = a.screen;
    EXPECT_EQ(s->sensLabel()->text(), "0.80");
    EXPECT_FLOAT_EQ(s->session().sensitivity(), 0.8f);
    s->sensSlider()->setValue(s->sensSlider()->maximum() * 95 / 100);
    EXPECT_EQ(s->sensLabel()->text(), "0.95");
    EXPECT_FLOAT_EQ(s->session().sensitivity(), 0.95f);

    // Frame columns 600 to 679 and rows 80 to 639, wherever the picture is drawn.
    for (const QSize size : {QSize(1280, 800), QSize(900, 700)}) {
        a.navigator->resize(size);
        testenv::deleteLaterNow();
        QCoreApplication::processEvents();
        const QRectF picture = s->cameraView()->pictureRect();
        const QRect band = s->cameraView()->trackZone()->geometry();
        const double scale = picture.width() / 1280;
        EXPECT_NEAR(band.left(), picture.left() + 600 * scale, 1) << size.width();
        EXPECT_NEAR(band.width(), 80 * scale, 1);
        EXPECT_NEAR(band.top(), picture.top() + 80 * scale, 1);
        EXPECT_NEAR(band.height(), 560 * scale, 1);
    }
    EXPECT_FALSE(s->reconnectBtn()->isVisibleTo(s));
}

TEST_F(SpeedRTest, LeavingEndsTheRoleAndNothingIsShownAfterwards) {
    open(a);
    open(b);
    choose(openSettings(a)->startModeBar, static_cast<int>(TimingMode::startSender));
    setupSpeedR* settingsB = openSettings(b);
    choose(settingsB->startModeBar, static_cast<int>(TimingMode::diravErovi));
    ASSERT_TRUE(waitFor([&] { return settingsB->syncBtn->isEnabled(); }));
    settingsB->syncBtn->click();
    ASSERT_TRUE(waitFor([&] { return b.screen->session().connected(); }));

    QPointer<speedR> screen = a.screen;
    screen->session().frameArrived(sceneFrame(1));  // a preview picture on its way
    screen->goBack();
    ASSERT_TRUE(waitFor([&] { return settingsB->syncText->text() == "No Start Sender in range"; }))
        << "the other device's link ends: " << settingsB->syncText->text().toStdString();
    if (screen) {
        EXPECT_TRUE(screen->cameraView()->picture().isNull()) << "nothing is shown once left";
    }
    EXPECT_EQ(a.navigator->depth(), 1);
}

}  // namespace
}  // namespace meters
