// The Duroz I result: outlier removal, the fit's limits, the speed, its texts.
#include <gtest/gtest.h>

#include <cmath>

#include "meters/speed_m_result.h"
#include "platform/text/locale.h"

namespace meters {
namespace {

// Points on a line of `slope` pixels a second, 30 a second, with the residuals given.
SpeedMTrack line(int n, double slope, std::vector<std::pair<int, double>> bumps = {}) {
    SpeedMTrack t;
    for (int i = 0; i < n; ++i) {
        // Times start at 0, so n points span (n - 1) / 30 s: 20 points give 19 / 30 = 0.633 s.
        t.times.push_back(i / 30.0);
        t.positions.push_back(100 + slope * i / 30.0);
    }
    // A bump shifts only the position and leaves the time alone. Its index must be below n, since
    // nothing checks it here.
    for (auto [i, d] : bumps) t.positions[size_t(i)] += d;
    return t;
}

SpeedMInputs inputs(SpeedMTrack track) {
    SpeedMInputs in;
    in.track = std::move(track);
    in.distance = 10;
    in.fov = 1.2;
    return in;
}

class ResultTest : public ::testing::Test {
protected:
    // The expected texts below are written with a decimal point, so the locale is fixed before
    // each test.
    void SetUp() override { text::setCurrentLocale("en_US"); }
};

TEST_F(ResultTest, OutliersAreRemovedUpToTheirLimit) {
    struct Case {
        int points;
        std::vector<std::pair<int, double>> bumps;
        int kept;
    };
    // The bumps outnumber the removals allowed in the first three cases, so the limit decides the
    // count: with 15 points and three bumps, two go and the third stays, leaving 13.
    const Case cases[] = {
        {9, {{2, 200}, {6, 150}}, 8},             // below 10 points: one at most
        {14, {{2, 200}, {6, 150}}, 13},           // 10 to 14: one
        {15, {{2, 200}, {6, 150}, {9, 120}}, 13},  // 15: two
        {20, {}, 20},                              // none off the line: none removed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        SpeedMTrack t = line(c.points, 600, c.bumps);
        removeOutliers(t);
        EXPECT_EQ(int(t.times.size()), c.kept);
        // A removal has to take the same entry from both arrays, or times and positions would no
        // longer pair up.
        EXPECT_EQ(t.times.size(), t.positions.size());
    }
}

TEST_F(ResultTest, APointExactlyThirtyPixelsOffItsLineIsKept) {
    // With the fitted line through the other points pulled by the bump itself, a bump of 30
    // leaves a residual below 30; one well above it is removed.
    SpeedMTrack kept = line(12, 600, {{4, 30}});
    removeOutliers(kept);
    EXPECT_EQ(kept.times.size(), 12u);
    // In a least-squares line through all 12 points, point 4 draws the line about a tenth of its
    // bump towards itself: 30 leaves a residual near 27, 40 one near 36.
    SpeedMTrack removed = line(12, 600, {{4, 40}});
    removeOutliers(removed);
    EXPECT_EQ(removed.times.size(), 11u);
}

TEST_F(ResultTest, TheSpeedComesFromTheSlopeDistanceAndViewAngle) {
    SpeedMInputs in = inputs(line(20, 640));
    in.set.speedIndex = 1;  // km/h
    in.zoom = 2;
    const SpeedMResult r = calcResult(in);
    ASSERT_TRUE(r.valid) << r.refusal;
    // 640 pixels a second is half of a 1280-pixel frame. The frame covers 10 * 1.2 / 2 = 6 m at
    // zoom 2, so the object does 3 m/s, or 10.8 km/h.
    const double truth = 640 * 3.6 * 10 * 1.2 / (1280 * 2);
    EXPECT_NEAR(r.midSpeed, truth, 1e-3);
    EXPECT_EQ(r.unit, "km/h");
    EXPECT_EQ(r.points, 20);
    // rfind from position 0 makes this a prefix check, which leaves the error's last digits open.
    // The length is 3 m/s * 0.633 s = 1.9 m.
    EXPECT_EQ(r.resultsText.rfind("Speed \t" + r.speedText + " km/h\nTime \t0.633 s\nLength \t1.9 m\nPoints \t20\nError \t0.0", 0),
              0u)
        << r.resultsText;
}

TEST_F(ResultTest, TheRightDistanceServesObjectsFromTheRightWhenSet) {
    struct Case {
        bool fromRight;
        double distanceR;
        double used;
    };
    // A right distance of 0 counts as unset, so the second case falls back to 10 even for an
    // object from the right.
    for (const Case c : {Case{false, 12, 10}, Case{true, 0, 10}, Case{true, 12, 12}}) {
        SpeedMInputs in = inputs(line(10, 640));
        in.track.fromRight = c.fromRight;
        in.distanceR = c.distanceR;
        EXPECT_EQ(calcResult(in).distance, c.used);
    }
}

TEST_F(ResultTest, DecimalsShrinkAsTheSpeedGrows) {
    // 10.0 and 100.0 already belong to the band with fewer decimals.
    for (auto [speed, decimals] : {std::pair{0.5, 3}, {9.99, 2}, {10.0, 1}, {99.9, 1}, {100.0, 0}})
        EXPECT_EQ(speedDecimals(speed), decimals) << speed;
}

TEST_F(ResultTest, WhatGivesNoResult) {
    struct Case {
        const char* name;
        SpeedMInputs in;
    };
    SpeedMInputs poor = inputs(line(8, 640));
    // The points zigzag 200 pixels to either side of the line. With 8 points at most one can be
    // dropped, so the rest still fit badly.
    for (size_t i = 0; i < poor.track.positions.size(); ++i) poor.track.positions[i] += (i % 2 ? 1 : -1) * 200.0;
    SpeedMInputs backwards = inputs(line(10, -640));
    SpeedMInputs noFov = inputs(line(10, 640));
    noFov.fov = 0;
    SpeedMInputs uneven = inputs(line(10, 640));
    uneven.track.positions.pop_back();
    const Case cases[] = {
        {"two points", inputs(line(2, 640))},
        {"no points", inputs({})},
        {"a poor fit", poor},
        {"moving back", backwards},
        {"no view angle", noFov},
        {"uneven arrays", uneven},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SpeedMResult r = calcResult(c.in);
        EXPECT_FALSE(r.valid);
        EXPECT_FALSE(r.refusal.empty());
        // These refusals carry a reason but must stay distinct from a missing distance, which has
        // its own flag.
        EXPECT_FALSE(r.distanceMissing);
    }
}

TEST_F(ResultTest, NoDistanceIsNoResultButKeepsThePointsForLater) {
    // One bump among 12 points is within the removal limit, so the returned track holds 11 even
    // though no speed could be computed.
    SpeedMInputs in = inputs(line(12, 640, {{3, 300}}));
    in.distance = 0;
    const SpeedMResult r = calcResult(in);
    EXPECT_FALSE(r.valid);
    EXPECT_TRUE(r.distanceMissing);
    EXPECT_EQ(r.track.times.size(), 11u);  // cleaned
}

TEST_F(ResultTest, TheTimeUnitShowsNoSpeedAndAsksForNoDistance) {
    SpeedMInputs in = inputs(line(10, 640));
    in.set.speedIndex = 5;
    // Without a distance, the other units would report it missing; this one must still be valid.
    in.distance = 0;
    const SpeedMResult r = calcResult(in);
    ASSERT_TRUE(r.valid);
    EXPECT_FALSE(r.distanceMissing);
    EXPECT_EQ(r.midSpeed, 0);
    EXPECT_EQ(r.speedText, "0.000");
    EXPECT_EQ(r.labelText(), "00");
}

TEST_F(ResultTest, TheExposureLinesFollowTheFirstFrame) {
    SpeedMInputs in = inputs(line(10, 640));
    in.track.exposure.exposureSeconds = 1.0 / 30;
    in.track.exposure.iso = 800;
    const std::string text = calcResult(in).resultsText;
    EXPECT_NE(text.find("\nExposure \t1/30 s\nLow light: 1/30 s, ISO 800"), std::string::npos) << text;
    // Only the exposure changes between the two calls, so the missing line can be put down to it
    // alone.
    in.track.exposure = {};
    EXPECT_EQ(calcResult(in).resultsText.find("Exposure"), std::string::npos);
}

}  // namespace
}  // namespace meters
