#include "video/video_calc.h"

#include <gtest/gtest.h>

#include <cmath>

#include "kit/dist_dict.h"
#include "support/test_env.h"

namespace video {
namespace {

// Entries along x = x0 + vx t, y = y(x), every `dt` seconds; every `gapEvery`-th one (from 1)
// found nothing.
BlobArray track(int count, double x0, double vx, double dt, double (*y)(double), int gapEvery = 0) {
    BlobArray out;
    for (int i = 0; i < count; ++i) {
        const double t = i * dt, x = x0 + vx * t;
        if (gapEvery && i % gapEvery == gapEvery - 1) out.push_back(blobMissingEntry(t, 100, 200));
        else out.push_back(blobFoundEntry(x, y(x), t, 20.0f));
    }
    return out;
}
double flat(double) { return 360; }
double bowl(double x) { return 0.001 * x * x; }

const CalcSettings kTenMetres{10, 1, 1.0f, 1, {}, 1};  // km/h

TEST(CalcResult, EvenTrackGivesItsSpeedAndRecord) {
    const CalcOutcome r = calcResult(track(10, 100, 1000, 0.01, flat), false, kTenMetres);
    ASSERT_TRUE(r.accepted());
    EXPECT_FLOAT_EQ(r.distCorr, 0.0078125f);
    EXPECT_EQ(r.speedUnit, " km/h");
    EXPECT_NEAR(r.speed, 28.125, 1e-4);
    EXPECT_EQ(formatSpeed(r.speed).decimals, 1);
    const store::Dictionary d = toDictionary(r.resultDict);
    EXPECT_EQ(d.size(), kResultDictKeys.size());
    for (const char* key : kResultDictKeys) EXPECT_TRUE(d.count(key)) << key;
    EXPECT_NEAR(d.at("midSpeed").toDouble(), 1000, 1e-6);
    EXPECT_NEAR(d.at("acc").toDouble(), 0, 1e-6);
    EXPECT_NEAR(d.at("speedChange").toDouble(), 0, 1e-9);
    EXPECT_NEAR(d.at("lastTime").toDouble(), 0.09, 1e-12);
    EXPECT_TRUE(d.at("speed").is<float>());
    EXPECT_TRUE(d.at("midSpeed").is<double>());
}

TEST(CalcResult, RefusesWhatGivesNoSpeed) {
    struct Case {
        const char* name;
        BlobArray entries;
        Refusal refusal;
    };
    BlobArray sameTime = track(6, 100, 1000, 0.01, flat);
    sameTime[3].time = sameTime[2].time;
    // Fast for 0.08 s, then a long slow stretch: the fitted speed at half the time is far below the mean.
    BlobArray stalls = track(9, 100, 2000, 0.01, flat);
    stalls.push_back(blobFoundEntry(300, 360, 0.5, 20.0f));
    const Case cases[] = {
        {"3 entries", track(3, 100, 1000, 0.01, flat), Refusal::tooFewEntries},
        {"5 entries, 2 found nothing", track(5, 100, 1000, 0.01, flat, 2), Refusal::tooFewEntries},
        {"two frames at one time", sameTime, Refusal::notFinite},
        {"standing still", track(10, 100, 0, 0.01, flat), Refusal::noSpeed},
        {"fit and mean disagree", stalls, Refusal::scattered},
    };
    for (const Case& c : cases) EXPECT_EQ(calcResult(c.entries, false, kTenMetres).refusal, c.refusal) << c.name;
}

// A speed is shown only when the track holds it: entries that move on along one smooth path.
// Tracks that pass the windows' agreement and still bend the speed are refused with their reason.
TEST(CalcResult, ShowsOnlySpeedsTheTrackHolds) {
    struct Case {
        const char* name;
        BlobArray entries;
        Refusal refusal;
    };
    // 12 entries 30 px apart, the way the blob tracker's runs go.
    const auto even = [] { return track(12, 100, 3000, 0.01, flat); };
    BlobArray jitter = even();
    for (size_t i = 0; i < jitter.size(); ++i) jitter[i].xm += (i % 2 ? 0.4 : -0.4);
    BlobArray slowing;
    for (int i = 0; i < 12; ++i) {
        const double t = i * 0.01;
        slowing.push_back(blobFoundEntry(100 + 3000 * t - 4000 * t * t, 360 + 500 * t * t, t, 20.0f));
    }
    // The first entry 25 px ahead of where the others sit on the object (+6.5 % before).
    BlobArray firstAhead = even();
    firstAhead[0].xm += 25;
    // One entry 20 px behind the one before it: a tracker that lost the object for a frame.
    BlobArray stepBack = even();
    stepBack[7].xm = stepBack[6].xm - 20;
    // The nearest blob switching to the space the object left, in the middle of the run.
    BlobArray halfBehind = even();
    for (size_t i = 6; i < halfBehind.size(); ++i) halfBehind[i].xm -= 12;
    const Case cases[] = {
        {"even", even(), Refusal::none},
        {"half a pixel of jitter", jitter, Refusal::none},
        {"slowing down on a curve", slowing, Refusal::none},
        {"first entry ahead", firstAhead, Refusal::notInLine},
        {"a step back", stepBack, Refusal::backwards},
        {"the second half behind", halfBehind, Refusal::notInLine},
    };
    for (const Case& c : cases) {
        const CalcOutcome r = calcResult(c.entries, false, kTenMetres);
        EXPECT_EQ(r.refusal, c.refusal) << c.name;
        EXPECT_EQ(refusalReason(r.refusal).empty(), c.refusal == Refusal::none) << c.name;
    }
}

TEST(CalcResult, WindowsSkipTheFramesWithoutAnObject) {
    // Every third frame found nothing: its (-1, -1) is no position to measure a speed from.
    const CalcOutcome r = calcResult(track(60, 100, 1000, 0.01, flat, 3), false, kTenMetres);
    ASSERT_TRUE(r.accepted()) << static_cast<int>(r.refusal);
    EXPECT_NEAR(r.resultDict.midSpeed, 1000, 1e-6);
    EXPECT_NEAR(r.resultDict.lastTime, 0.59, 1e-12);
}

TEST(CalcResult, PathAnglesAtTheEntryAndTheFarEdge) {
    const double steep = -std::atan(2.56) * 180 / M_PI;
    struct Case {
        const char* name;
        BlobArray entries;
        std::optional<bool> fromR;
        double alpha0, alpha1;
    };
    const Case cases[] = {
        {"straight, from the right", track(20, 1200, -1000, 0.01, flat), true, 0, 0},
        {"bowl, from the left", track(20, 100, 1000, 0.01, bowl), false, 0, steep},
        // The object tracker does not say where the object came from: the track does.
        {"bowl, right to left, direction from the track", track(20, 1200, -1000, 0.01, bowl), std::nullopt, steep, 0},
        {"bowl, left to right, direction from the track", track(20, 100, 1000, 0.01, bowl), std::nullopt, 0, steep},
    };
    for (const Case& c : cases) {
        const CalcOutcome r = calcResult(c.entries, c.fromR, kTenMetres);
        ASSERT_TRUE(r.accepted()) << c.name;
        EXPECT_NEAR(r.resultDict.alpha0, c.alpha0, 1e-6) << c.name;
        EXPECT_NEAR(r.resultDict.alpha1, c.alpha1, 1e-6) << c.name;
    }
}

TEST(CalcResult, ReadsTheObjectTrackersTexts) {
    BlobArray texts;
    for (int i = 0; i < 10; ++i) texts.push_back(trackerEntry(100 + 10 * i, 360, 0.75f, i * 0.01, 40, 40));
    const CalcOutcome r = calcResult(texts, std::nullopt, kTenMetres);
    ASSERT_TRUE(r.accepted());
    EXPECT_NEAR(r.speed, 28.125, 1e-4);
    EXPECT_FLOAT_EQ(r.resultDict.confidence, 0.75f);
}

TEST(StartCalc, AlertsInTheirOrder) {
    TrackResult ok;
    ok.blobArray = track(10, 100, 1000, 0.01, flat);
    TrackResult few;
    few.blobArray = track(3, 100, 1000, 0.01, flat);
    TrackResult broken;
    broken.end = TrackResult::End::failed;
    broken.error = "The movie is 640 x 480 pixels; only 1280 x 720 movies can be tracked.";

    StartCalcOutcome s = startCalc(ok, 1, kTenMetres);
    EXPECT_TRUE(s.showResult);
    EXPECT_TRUE(s.alerts.empty());
    EXPECT_FALSE(s.drawing.path.empty());
    EXPECT_EQ(s.drawing.dots.size(), 10u);

    s = startCalc(ok, 0, {0, 1, 1, 1, {}, 1});
    EXPECT_TRUE(s.showResult);
    EXPECT_EQ(s.calc.speed, 0);
    ASSERT_EQ(s.alerts.size(), 1u);
    EXPECT_EQ(s.alerts[0].head, kNoDistanceHead);
    EXPECT_TRUE(s.drawing.path.empty());  // the object tracker's track has no fitted path

    s = startCalc(few, 1, {0, 1, 1, 1, {}, 1});
    ASSERT_EQ(s.alerts.size(), 2u);
    EXPECT_EQ(s.alerts[0].head, kNoDistanceHead);
    EXPECT_EQ(s.alerts[1].head, kTrackingFailedHead);
    // The reason first, then what to try.
    EXPECT_EQ(s.alerts[1].message, refusalReason(Refusal::tooFewEntries) + " " + kTrackingFailedMessage);
    EXPECT_TRUE(s.alerts[1].translatable);
    EXPECT_FALSE(s.showResult);

    s = startCalc(broken, 0, kTenMetres);
    ASSERT_EQ(s.alerts.size(), 1u);
    EXPECT_EQ(s.alerts[0].head, kTrackingFailedHead);
    EXPECT_EQ(s.alerts[0].message, broken.error);
    EXPECT_FALSE(s.showResult);
}

TEST(DrawBall, DotsForFoundEntriesOnly) {
    const TrackDrawing d = drawBall(track(9, 100, 1000, 0.01, flat, 3), true);
    EXPECT_EQ(d.dots.size(), 6u);
    for (const PointF& p : d.dots) EXPECT_GT(p.x, 0);
    ASSERT_GE(d.path.size(), 3u);
    EXPECT_NEAR(d.path.front().x, 100, 1e-6);
    EXPECT_NEAR(d.path.back().x, 180, 1e-4);
    EXPECT_EQ(d.playerStep, 10);
}

TEST(SimpleCalc, SpeedFromTheTwoPoints) {
    const SimpleOutcome r = simpleCalc({100, 360, 1100, 360, 2.0, 2.5}, {10, 1, 1.0f, 0, {}, 1});
    ASSERT_TRUE(r.accepted());
    EXPECT_NEAR(r.speed, 2000 * 10 / 1280.0, 1e-4);
    EXPECT_EQ(r.speedUnit, " m/s");
    EXPECT_EQ(r.midPos.at("xm"), store::Value(600));
    EXPECT_EQ(r.midPos.at("ym"), store::Value(360));
    EXPECT_EQ(r.midPos.at("size"), store::Value(0));

    EXPECT_EQ(simpleCalc({100, 360, 1100, 360, 2.0, 2.0}, {10, 1, 1.0f, 0, {}, 1}).refusal, Refusal::notFinite);
    const SimpleOutcome noDistance = simpleCalc({100, 360, 1100, 360, 2.0, 2.5}, {0, 1, 1.0f, 0, {}, 1});
    EXPECT_TRUE(noDistance.noDistance);
    EXPECT_EQ(noDistance.speed, 0);
}

TEST(CalcSettings, ReadFromEitherDistanceLayout) {
    struct Case {
        const char* name;
        store::Dictionary distDict;
        float distance, unit;
    };
    const Case cases[] = {
        {"numbers, metres", kit::distDictNumber(20, 0, 0), 20, 1},
        {"numbers, feet", kit::distDictNumber(30, 0, 1), 30, 0.305f},
        {"texts, feet", kit::distDictText("12.5", "", 1), 12.5f, 0.305f},
        {"texts with a unit after the number", {{"distance", store::Value("8 m")}, {"unit", store::Value("0")}}, 8, 1},
    };
    for (const Case& c : cases) {
        store::UserDefaults defaults(testenv::freshDir("calc-settings") / "defaults.json");
        defaults.set(kit::kDistDictKey, c.distDict);
        defaults.set(kCurrFovKey, 1.25f);
        defaults.set(kSetSpeedVKey, store::Dictionary{{"speedIndex", store::Value(2)}});
        const CalcSettings s = calcSettingsFrom(defaults);
        EXPECT_FLOAT_EQ(s.distance, c.distance) << c.name;
        EXPECT_NEAR(s.unit, c.unit, 1e-6) << c.name;
        EXPECT_FLOAT_EQ(s.currFov, 1.25f) << c.name;
        EXPECT_EQ(s.speedIndex, 2) << c.name;
    }
    store::UserDefaults empty(testenv::freshDir("calc-settings-empty") / "defaults.json");
    const CalcSettings none = calcSettingsFrom(empty);
    EXPECT_EQ(none.distance, 0);
    EXPECT_EQ(none.currFov, 0);
    EXPECT_EQ(none.speedIndex, 0);
}

TEST(FormatSpeed, DecimalsShrinkAsTheSpeedGrows) {
    struct Case {
        float speed;
        int decimals, smallTail;
    };
    // The float nearest 99.9 lies above the double 99.9.
    for (const Case& c : {Case{9.5f, 2, 3}, Case{42.0f, 1, 2}, Case{99.8f, 1, 2}, Case{99.9f, 0, 0}, Case{120.0f, 0, 0}}) {
        const SpeedText t = formatSpeed(c.speed);
        EXPECT_EQ(t.decimals, c.decimals) << c.speed;
        EXPECT_EQ(t.smallTail, c.smallTail) << c.speed;
        EXPECT_FALSE(t.text.empty());
    }
}

}  // namespace
}  // namespace video
