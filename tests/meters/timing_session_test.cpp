// Both timing devices in one process, on a virtual network in virtual time: synthetic cameras
// film an object crossing the start device's band and, a known interval later, the finish
// device's; the finish device times it on its synchronised clock.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "live/synthetic_scene.h"
#include "meters/divad_protocol.h"
#include "meters/timing_pair.h"
#include "platform/dispatch/manual_main_queue.h"
#include "platform/image/codec.h"
#include "platform/image/convert.h"
#include "platform/services/photo_library.h"
#include "support/test_env.h"

namespace meters {
namespace {

using livetest::PixelBox;
using livetest::sceneFrame;

struct Seen final : SpeedRObserver {
    SpeedRView view;
    std::vector<std::string> infos, speeds;
    std::vector<TimingResult> results;
    std::vector<std::string> problems;
    SyncDisplay sync;
    void viewChanged(const SpeedRView& v) override {
        if (v.info != view.info) infos.push_back(v.info);
        view = v;
    }
    void speedShown(const std::string& text, int) override { speeds.push_back(text); }
    void syncChanged(const SyncDisplay& d) override { sync = d; }
    void resultMeasured(const TimingResult& r) override { results.push_back(r); }
    void cameraProblem(const std::string& m) override { problems.push_back(m); }
    bool heard(const std::string& info) const { return std::find(infos.begin(), infos.end(), info) != infos.end(); }
};

// A camera filming a 200 px wide object that crosses the picture at 2560 px/s, its front at column
// 620 (inside the band, 20 px before the line in its middle) at `crossAt` network time. Frames every 1 / fps from `phase`.
struct SyntheticCamera {
    double fps, phase, crossAt;
    double latency = 0;  // how long after its capture a frame is delivered
    int padding = 0;     // bytes after each row
    static constexpr double kSpeed = 2560;
    double frameTime(int k) const { return phase + k / fps; }
    image::FramePtr frame(double captureTime, double deviceTime) const {
        static const image::FramePtr still = sceneFrame(0);
        const double front = 620 + kSpeed * (captureTime - crossAt);
        if (front <= 0 || front - 200 >= 1280)
            return padding == 0 ? image::Frame::retimed(*still, deviceTime, {}) : sceneFrame(deviceTime, {}, 1280, 720, padding);
        const int x = static_cast<int>(std::lround(front));
        return sceneFrame(deviceTime, {PixelBox{x - 200, 60, x, 660}}, 1280, 720, padding);
    }
};

class TimingPairTest : public testing::Test {
protected:
    void make(TimingPair::Options o = {}) {
        if (o.clockOffset == 0) o.clockOffset = 1000;
        pair = std::make_unique<TimingPair>(o);
        pair->start().setObserver(&startSeen);
        pair->finish().setObserver(&finishSeen);
        SpeedRSettings s;
        s.mode = TimingMode::startSender;
        pair->start().useSettings(s);
        finishSettings.mode = TimingMode::diravErovi;
        finishSettings.distance = 50;
        pair->finish().useSettings(finishSettings);
    }
    void setRate(double fps) {
        pair->start().setFrameRate(fps);
        pair->finish().setFrameRate(fps);
    }
    // Films with both cameras from network time `from` to `to`, feeding the frames in the order
    // they are delivered, each at its time.
    void film(const SyntheticCamera& startCam, const SyntheticCamera& finishCam, double from, double to) {
        int ks = static_cast<int>(std::ceil((from - startCam.phase) * startCam.fps));
        int kf = static_cast<int>(std::ceil((from - finishCam.phase) * finishCam.fps));
        for (;;) {
            const double ts = startCam.frameTime(ks) + startCam.latency;
            const double tf = finishCam.frameTime(kf) + finishCam.latency;
            const double t = std::min(ts, tf);
            if (t > to) break;
            pair->runUntil(t);
            if (ts <= tf) {
                const double capture = startCam.frameTime(ks++);
                pair->start().frameArrived(startCam.frame(capture, pair->startClock(capture)));
            } else {
                const double capture = finishCam.frameTime(kf++);
                pair->finish().frameArrived(finishCam.frame(capture, capture));
            }
        }
        pair->runUntil(to);
    }

    void timeCrossings(double fps);

    std::unique_ptr<TimingPair> pair;
    SpeedRSettings finishSettings;
    Seen startSeen, finishSeen;
};

// Crossings 0.3 to 3 s apart, the finish camera's frames at three places between the start
// camera's, at `fps` frames a second on both devices.
void TimingPairTest::timeCrossings(double fps) {
    std::printf("fps  interval  measured    error ms  speed error %%\n");
    {
        for (double interval : {0.3, 0.7, 1.5, 3.0}) {
            for (double phase : {0.1, 0.55, 0.9}) {
                make();
                setRate(fps);
                ASSERT_TRUE(pair->synchronise(pair->now() + 30));
                EXPECT_EQ(finishSeen.sync.text.rfind("Ready to run.", 0), 0u);
                pair->finish().startTracking();  // arms both
                const double t0 = pair->now() + 2;
                const SyntheticCamera startCam{fps, 0.25 / fps, t0};
                const SyntheticCamera finishCam{fps, phase / fps, t0 + interval};
                film(startCam, finishCam, pair->now(), t0 + interval + 0.5);
                ASSERT_EQ(finishSeen.results.size(), 1u) << fps << " fps, " << interval << " s";
                const TimingResult& r = finishSeen.results[0];
                const double error = r.interval - interval;
                const double trueSpeed = 50 / interval;
                const double speedError = (r.value - trueSpeed) / trueSpeed;
                std::printf("%3.0f  %8.1f  %8.5f  %9.3f  %12.3f\n", fps, interval, r.interval, error * 1000,
                            speedError * 100);
                // Each end's time is the moment its object's front was on the line, placed between
                // frames: the interval is off by far less than a frame, and by no more than it says.
                EXPECT_LT(std::abs(error), 0.25 / fps) << fps << " fps, " << interval << " s";
                EXPECT_LE(std::abs(error), r.uncertainty()) << fps << " fps, " << interval << " s";
                EXPECT_LT(r.startPlacing + r.finishPlacing, 0.25 / fps);
                if (1 / fps < 0.01 * interval) {
                    EXPECT_LT(std::abs(speedError), 0.01);
                }
                // The finish screen shows the time with how far it may be off.
                EXPECT_NE(finishSeen.view.timeLine.find(" s \u00b1 "), std::string::npos) << finishSeen.view.timeLine;
                // The start device shows what the finish device measured.
                EXPECT_TRUE(startSeen.heard(kSpeedReceivedText));
                EXPECT_EQ(startSeen.speeds.back(), r.text);
                EXPECT_FALSE(pair->finish().armed());
                finishSeen = {};
                startSeen = {};
            }
        }
    }
}

TEST_F(TimingPairTest, TimesTheFrontsWithinAQuarterFrameAtBothEndsAt30FramesASecond) { timeCrossings(30); }
TEST_F(TimingPairTest, TimesTheFrontsWithinAQuarterFrameAtBothEndsAt60FramesASecond) { timeCrossings(60); }

TEST_F(TimingPairTest, AStartBeforeAnyClockSampleIsRefused) {
    TimingPair::Options o;
    o.link.fastInterval = 10;  // no "sync" goes out during the test
    make(o);
    setRate(30);
    pair->start().reConnect();
    pair->finish().setUpPP();
    pair->runUntil(pair->now() + 0.01);
    pair->finish().startSync();
    pair->runUntil(pair->now() + 0.1);  // connected; the first "sync" goes 0.7 s after the invitation
    ASSERT_TRUE(pair->finish().connected());
    ASSERT_EQ(pair->finish().link()->samples(), 0u);
    pair->finish().startTracking();
    const double t0 = pair->now() + 1.2;
    film({30, 0.01, t0}, {30, 0.02, t0 + 5}, pair->now(), t0 + 0.2);
    EXPECT_TRUE(finishSeen.heard(kNotSynchronizedText));
    EXPECT_EQ(pair->finish().startTime(), 0);
}

TEST_F(TimingPairTest, AFinishNotAfterTheStartGivesNoValue) {
    make();
    setRate(30);
    ASSERT_TRUE(pair->synchronise(pair->now() + 30));
    pair->finish().startTracking();
    // The finish camera's frames come 0.4 s after their capture: its crossing, 0.2 s before the
    // start's, is seen after the start time has come.
    const double t0 = pair->now() + 2;
    SyntheticCamera finishCam{30, 0.5 / 30, t0 - 0.2};
    finishCam.latency = 0.4;
    film({30, 0.25 / 30, t0}, finishCam, pair->now(), t0 + 1);
    EXPECT_TRUE(finishSeen.heard(kStartReceivedText));
    EXPECT_TRUE(finishSeen.heard(kNoIntervalText));
    EXPECT_TRUE(finishSeen.results.empty());
    EXPECT_EQ(finishSeen.speeds, std::vector<std::string>{"00"});  // armed, nothing since
    EXPECT_FALSE(startSeen.heard(kSpeedReceivedText));
}

TEST_F(TimingPairTest, TheStartDevicesArmingAndStartArriveInOrder) {
    make();
    setRate(30);
    ASSERT_TRUE(pair->synchronise(pair->now() + 30));
    // Armed by hand on the start device; its "active;" and, right behind it, its "start;".
    pair->start().startTracking();
    pair->finish().startTracking();  // (the finish device armed itself too)
    pair->runUntil(pair->now() + 0.5);
    const double t0 = pair->now() + 1.5;
    film({30, 0.25 / 30, t0}, {30, 0.6 / 30, t0 + 1}, pair->now(), t0 + 1.5);
    EXPECT_EQ(finishSeen.results.size(), 1u);
}

TEST_F(TimingPairTest, TheFinishScreenKeepsItsWordsWhileTheClocksAreSynchronised) {
    make();
    setRate(30);
    ASSERT_TRUE(pair->synchronise(pair->now() + 30));
    pair->finish().startTracking();
    const double t0 = pair->now() + 2;
    const SyntheticCamera startCam{30, 0.25 / 30, t0}, finishCam{30, 0.6 / 30, t0 + 25};
    // The start came; three samples later the words still say so.
    film(startCam, finishCam, pair->now(), t0 + 21);
    EXPECT_EQ(pair->finish().view().info, kStartReceivedText);
    // The result keeps its words line too.
    film(startCam, finishCam, pair->now(), t0 + 26);
    ASSERT_EQ(finishSeen.results.size(), 1u);
    const std::string words = pair->finish().view().info;
    pair->runUntil(pair->now() + 21);
    EXPECT_EQ(pair->finish().view().info, words);
    EXPECT_EQ(finishSeen.sync.text.rfind("Ready to run.", 0), 0u);  // the synchronisation went on
}

TEST_F(TimingPairTest, TheStartDeviceArmedAgainAfterItsStartKeepsTheStartAtTheFinish) {
    make();
    setRate(30);
    ASSERT_TRUE(pair->synchronise(pair->now() + 30));
    pair->finish().startTracking();  // arms both
    const double t0 = pair->now() + 2;
    const SyntheticCamera startCam{30, 0.25 / 30, t0}, finishCam{30, 0.6 / 30, t0 + 1};
    film(startCam, finishCam, pair->now(), t0 + 0.3);
    ASSERT_FALSE(pair->start().armed());
    pair->start().startTracking();  // its "active;" comes after its "start;"
    film(startCam, finishCam, pair->now(), t0 + 1.5);
    ASSERT_EQ(finishSeen.results.size(), 1u);
    EXPECT_NEAR(finishSeen.results[0].interval, 1, 1.0 / 30 + 0.001);
}

TEST_F(TimingPairTest, AStartThatComesAfterTheFinishCrossingIsNotTimed) {
    make();
    setRate(30);
    ASSERT_TRUE(pair->synchronise(pair->now() + 30));
    pair->finish().startTracking();
    const double t0 = pair->now() + 2;
    film({30, 0.25 / 30, t0 + 0.5}, {30, 0.6 / 30, t0}, pair->now(), t0 + 1);
    EXPECT_TRUE(finishSeen.heard(kNoStartTimeText));
    EXPECT_EQ(pair->finish().view().info, kStartWhileDisarmedText);
    EXPECT_FALSE(finishSeen.heard(kStartReceivedText));
    EXPECT_FALSE(pair->finish().armed());
}

TEST_F(TimingPairTest, AStartDeviceWithoutAConnectionSaysItsStartWasNotSent) {
    make();
    setRate(30);
    pair->start().startTracking();
    const double t0 = pair->now() + 1;
    film({30, 0.25 / 30, t0}, {30, 0.6 / 30, t0 + 100}, pair->now(), t0 + 0.5);
    EXPECT_EQ(pair->start().view().info, kStartNotSentText);
    EXPECT_TRUE(pair->start().view().infoAlarm);
}

TEST_F(TimingPairTest, TheAutomaticReArmArmsOnlyADisarmedDeviceAndStopsWithTheSession) {
    finishSettings.autoReset = true;
    make();
    setRate(30);
    ASSERT_TRUE(pair->synchronise(pair->now() + 30));
    pair->finish().startTracking();
    const double t0 = pair->now() + 2;
    film({30, 0.25 / 30, t0}, {30, 0.6 / 30, t0 + 1}, pair->now(), t0 + 1.2);
    ASSERT_EQ(finishSeen.results.size(), 1u);
    EXPECT_FALSE(pair->finish().armed());
    // Armed by hand before the re-arm falls due: the re-arm leaves it armed.
    pair->finish().startTracking();
    pair->runUntil(pair->now() + 3.5);
    EXPECT_TRUE(pair->finish().armed());
    EXPECT_TRUE(pair->start().armed());

    // A second result, then the screen goes before its re-arm: nothing more happens.
    const double t1 = pair->now() + 1.5;
    film({30, 0.25 / 30, t1}, {30, 0.6 / 30, t1 + 1}, pair->now(), t1 + 1.2);
    ASSERT_EQ(finishSeen.results.size(), 2u);
    ASSERT_FALSE(pair->start().armed());  // disarmed by its trigger
    pair->finish().tearDown();
    const auto views = finishSeen.view;
    pair->runUntil(pair->now() + 5);
    EXPECT_FALSE(pair->finish().armed());
    EXPECT_FALSE(pair->start().armed());  // no "active;" came
    EXPECT_EQ(finishSeen.view, views);
}

TEST_F(TimingPairTest, TheSnapshotIsTheFinishFrameReadWithItsOwnRowLengths) {
    const auto album = testenv::freshDir("timing-album");
    const auto temporary = testenv::freshDir("timing-temporary");
    services::FolderPhotoLibrary photos(album);
    std::vector<image::BgraImage> stamped;
    std::vector<std::string> lines;
    TimingPair::Options o;
    o.finishServices = [&](SpeedRSession::Services& s) {
        s.photos = &photos;
        s.temporaryDir = temporary;
        s.stampSnapshot = [&](const image::BgraImage& picture, const std::string& value, const std::string& date,
                              std::string*) -> std::optional<std::vector<uint8_t>> {
            stamped.push_back(picture);
            lines.push_back(value + " | " + date);
            return image::encodeJpeg(picture, 90);
        };
    };
    finishSettings.snapShot = true;
    finishSettings.speedUnit = 1;
    make(o);
    setRate(30);
    ASSERT_TRUE(pair->synchronise(pair->now() + 30));
    pair->finish().startTracking();
    const double t0 = pair->now() + 2;
    SyntheticCamera finishCam{30, 0.6 / 30, t0 + 1};
    finishCam.padding = 64;  // rows longer than the picture
    film({30, 0.25 / 30, t0}, finishCam, pair->now(), t0 + 2.5);
    ASSERT_EQ(finishSeen.results.size(), 1u);
    ASSERT_EQ(stamped.size(), 1u);  // one second after the result
    finishCam.padding = 0;
    // The trigger's own frame, one of the two either side of the moment its front was on the line.
    const double crossing = finishSeen.results[0].finish;
    const int k = static_cast<int>(std::floor((crossing - finishCam.phase) * 30));
    bool found = false;
    for (int i : {k, k + 1}) {
        const auto expected = image::toBgra(*finishCam.frame(finishCam.frameTime(i), 0), image::YuvRange::full);
        ASSERT_TRUE(expected);
        found = found || stamped[0].pixels == expected->pixels;
    }
    EXPECT_EQ(stamped[0].width, 1280);
    EXPECT_TRUE(found) << "the snapshot is no frame the finish camera took";
    EXPECT_EQ(lines[0].rfind(snapshotValueText(finishSeen.results[0].value, " km/h") + " | ", 0), 0u);
    // Its own file: Duroz I's snapshot, which the size tool measures, is left alone.
    EXPECT_TRUE(std::filesystem::exists(temporary / "snapR.jpg"));
    EXPECT_FALSE(std::filesystem::exists(temporary / "snap.jpg"));
}

TEST(TimingSession, SomethingThatChangesTheBandTooLittleIsSaidInWordsWhileArmed) {
    // A box 24 px high crossing the band changes it far less than the sensitivity asks.
    for (bool armed : {true, false}) {
        dispatch::ManualMainQueue main;
        SpeedRSession::Services services;
        services.main = &main;
        SpeedRSession session(services);
        Seen seen;
        session.setObserver(&seen);
        session.setFrameRate(30);
        if (armed) session.startTracking();
        for (int i = 0; i < 90; ++i) {
            const int front = static_cast<int>(std::lround(640 + 900 * (i - 60.4) / 30));
            session.frameArrived(sceneFrame(1000 + i / 30.0, {PixelBox{front - 200, 348, front, 372}}));
            main.runDue();
        }
        EXPECT_EQ(seen.heard(kTooLittleChangedText), armed);
        EXPECT_EQ(session.armed(), armed) << "nothing was timed";
    }
}

}  // namespace
}  // namespace meters
