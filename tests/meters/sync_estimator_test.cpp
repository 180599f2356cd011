// The clock estimate's store of samples and its weighted mean.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "meters/sync_estimator.h"

namespace meters {
namespace {

// A sample whose offset is `offset`, of round trip `rtt`, answered at `now`.
SyncEstimator::Update addSample(SyncEstimator& e, double offset, double rtt, double now) {
    const double sendTime = now - rtt;
    return e.add(rtt, offset + sendTime + rtt / 2, sendTime, now);
}

TEST(SyncEstimator, OneSampleIsTheEstimateWithNoError) {
    SyncEstimator e;
    EXPECT_FALSE(e.offset());
    EXPECT_EQ(addSample(e, 1000.25, 0.004, 50).outcome, SyncEstimator::Outcome::kept);
    EXPECT_DOUBLE_EQ(*e.offset(), 1000.25);
    EXPECT_EQ(e.error(), 0);
}

TEST(SyncEstimator, QuickAnswersWeighMore) {
    SyncEstimator e;
    addSample(e, 1.000, 0.001, 10);
    addSample(e, 1.010, 0.009, 11);
    // (1.000 / 0.001 + 1.010 / 0.009) / (1 / 0.001 + 1 / 0.009) = 1.001
    EXPECT_NEAR(*e.offset(), 1.001, 1e-12);
    EXPECT_GT(e.error(), 0);
}

TEST(SyncEstimator, RoundTripsThatCannotBeAreRefusedAndSlowOnesDropped) {
    struct Case {
        double rtt;
        SyncEstimator::Outcome outcome;
    };
    const double inf = std::numeric_limits<double>::infinity();
    for (const Case& c : {Case{0, SyncEstimator::Outcome::refused}, Case{-0.001, SyncEstimator::Outcome::refused},
                          Case{std::nan(""), SyncEstimator::Outcome::refused}, Case{inf, SyncEstimator::Outcome::refused},
                          Case{0.2, SyncEstimator::Outcome::tooSlow}, Case{0.199, SyncEstimator::Outcome::kept}}) {
        SyncEstimator e;
        EXPECT_EQ(e.add(c.rtt, 5, 1, 1 + 0.1).outcome, c.outcome) << c.rtt;
        EXPECT_EQ(e.size(), c.outcome == SyncEstimator::Outcome::kept ? 1u : 0u);
    }
    SyncEstimator e;
    EXPECT_EQ(e.add(0.01, std::nan(""), 1, 1.01).outcome, SyncEstimator::Outcome::refused);
}

TEST(SyncEstimator, AFullStoreDropsTheSlowestAndOfEqualsTheOldest) {
    SyncEstimator e;
    for (int i = 0; i < 12; ++i) EXPECT_FALSE(addSample(e, 2.0, i == 3 || i == 7 ? 0.05 : 0.01, i).overflowed);
    EXPECT_TRUE(e.full());
    const auto update = addSample(e, 2.0, 0.02, 12);
    EXPECT_TRUE(update.overflowed);
    EXPECT_EQ(e.size(), 12u);
    // Sample 3 went; sample 7 (the same round trip, younger) stays.
    EXPECT_EQ(e.samples()[3].takenAt, 4);
    EXPECT_EQ(e.samples()[6].takenAt, 7);
}

TEST(SyncEstimator, ANewcomerSlowerThanAllIsDroppedAgainAtOnce) {
    SyncEstimator e;
    for (int i = 0; i < 12; ++i) addSample(e, 3.0 + 0.001 * i, 0.01, i);
    const double before = *e.offset();
    addSample(e, 9.0, 0.1, 12);
    EXPECT_EQ(e.size(), 12u);
    EXPECT_DOUBLE_EQ(*e.offset(), before);
    EXPECT_EQ(e.samples().back().takenAt, 11);
}

TEST(SyncEstimator, AStaleOldestGivesWayToAQuickerNewcomer) {
    // The oldest 501 s old and the newcomer quicker than the slowest: the oldest goes.
    SyncEstimator stale;
    for (int i = 0; i < 12; ++i) addSample(stale, 1.0, i == 5 ? 0.05 : 0.01, i);
    addSample(stale, 1.0, 0.02, 501);
    EXPECT_EQ(stale.samples().front().takenAt, 1);
    EXPECT_EQ(stale.samples()[4].rtt, 0.05);
    // The newcomer as slow as the slowest: the slowest goes, not the oldest.
    SyncEstimator equal;
    for (int i = 0; i < 12; ++i) addSample(equal, 1.0, i == 5 ? 0.05 : 0.01, i);
    addSample(equal, 1.0, 0.05, 501);
    EXPECT_EQ(equal.samples().front().takenAt, 0);
    EXPECT_EQ(equal.samples()[5].takenAt, 6);
}

TEST(SyncEstimator, ANewSynchronisationStartsWithoutSamplesButKeepsTheLastEstimateReadable) {
    SyncEstimator e;
    addSample(e, 7.5, 0.01, 1);
    e.clear();
    EXPECT_FALSE(e.offset());
    EXPECT_EQ(e.size(), 0u);
    EXPECT_DOUBLE_EQ(e.lastOffset(), 7.5);
}

TEST(SyncEstimator, FollowsTheDriftOnceTheSamplesSpanLongEnough) {
    struct Case {
        double driftPpm, every;
        double expectedDrift;
    };
    // 12 samples every 7 s (77 s) carry no drift yet; every 40 s (440 s) they do; a rate beyond
    // 500 ppm is no clock's and is left out.
    for (const Case& c : {Case{20, 7, 0}, Case{20, 40, 20e-6}, Case{-35, 40, -35e-6}, Case{800, 40, 0}}) {
        SyncEstimator e;
        double t = 100;
        for (int i = 0; i < 12; ++i, t += c.every) addSample(e, 50 + c.driftPpm * 1e-6 * t, 0.002 + 0.001 * (i % 3), t);
        EXPECT_NEAR(e.drift(), c.expectedDrift, 1e-9) << c.driftPpm << " ppm every " << c.every << " s";
        const double now = t + 5;
        const double truth = 50 + c.driftPpm * 1e-6 * now;
        if (c.expectedDrift != 0) EXPECT_NEAR(*e.offsetAt(now), truth, 1e-9);
        else EXPECT_DOUBLE_EQ(*e.offsetAt(now), *e.offset());
    }
}

}  // namespace
}  // namespace meters
