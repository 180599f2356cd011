// The clock estimate's store of samples and its weighted mean.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <random>

#include "meters/divad_protocol.h"
#include "meters/sync_estimator.h"

namespace meters {
namespace {

// A sample whose offset is `offset`, of round trip `rtt`, answered at `now` (the start device
// read its clock at once, in the middle of the round trip).
SyncEstimator::Update addSample(SyncEstimator& e, double offset, double rtt, double now) {
    const double peer = offset + now - rtt / 2;
    return e.add({now - rtt, peer, peer, now});
}

TEST(SyncEstimator, OneSampleIsTheEstimateOffByAtMostHalfItsRoundTrip) {
    SyncEstimator e;
    EXPECT_FALSE(e.offset());
    EXPECT_EQ(addSample(e, 1000.25, 0.004, 50).outcome, SyncEstimator::Outcome::kept);
    EXPECT_DOUBLE_EQ(*e.offset(), 1000.25);
    EXPECT_NEAR(e.error(), 0.002 + SyncEstimator::kStampSlack, 1e-12);
}

TEST(SyncEstimator, QuickAnswersWeighMore) {
    SyncEstimator e;
    addSample(e, 1.000, 0.001, 10);
    addSample(e, 1.004, 0.009, 11);
    // (1.000 / 0.001 + 1.004 / 0.009) / (1 / 0.001 + 1 / 0.009) = 1.0004
    EXPECT_NEAR(*e.offset(), 1.0004, 1e-12);
    EXPECT_GT(e.error(), 0.0005);
}

TEST(SyncEstimator, ExchangesThatCannotBeAreRefusedAndSlowOnesDropped) {
    struct Case {
        const char* what;
        SyncExchange x;
        SyncEstimator::Outcome outcome;
    };
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    using O = SyncEstimator::Outcome;
    for (const Case& c : {
             Case{"no round trip", {1, 5, 5, 1}, O::refused},
             Case{"back before it went", {1, 5, 5, 0.999}, O::refused},
             Case{"1 us round trip", {1, 5, 5, 1.000001}, O::refused},
             Case{"not a number", {1, nan, 5, 1.01}, O::refused},
             Case{"infinite", {1, 5, 5, inf}, O::refused},
             Case{"held for longer than the round trip", {1, 5, 5.02, 1.01}, O::refused},
             Case{"held for a negative time", {1, 5, 4.999, 1.01}, O::refused},
             Case{"0.2 s", {0, 5, 5, 0.2}, O::tooSlow},
             Case{"0.199 s", {0, 5, 5, 0.199}, O::kept},
             Case{"held for half of it", {1, 5, 5.005, 1.01}, O::kept},
         }) {
        SyncEstimator e;
        EXPECT_EQ(e.add(c.x).outcome, c.outcome) << c.what;
        EXPECT_EQ(e.size(), c.outcome == O::kept ? 1u : 0u) << c.what;
    }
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
    addSample(e, 3.02, 0.1, 12);
    EXPECT_EQ(e.size(), 12u);
    EXPECT_DOUBLE_EQ(*e.offset(), before);
    EXPECT_EQ(e.samples().back().takenAt, 11);
}

TEST(SyncEstimator, AStaleOldestGivesWayToAnyNewcomer) {
    // The oldest 501 s old: it goes, for a quicker newcomer and for one as slow as the slowest
    // alike, so quick samples taken side by side do not hold the store for good.
    for (const double rtt : {0.02, 0.05}) {
        SyncEstimator stale;
        for (int i = 0; i < 12; ++i) addSample(stale, 1.0, i == 5 ? 0.05 : 0.01, i);
        addSample(stale, 1.0, rtt, 501);
        EXPECT_EQ(stale.samples().front().takenAt, 1) << rtt;
        EXPECT_NEAR(stale.samples()[4].rtt, 0.05, 1e-12) << rtt;
    }
    // Not yet 500 s old: the slowest goes.
    SyncEstimator young;
    for (int i = 0; i < 12; ++i) addSample(young, 1.0, i == 5 ? 0.05 : 0.01, i);
    addSample(young, 1.0, 0.02, 499);
    EXPECT_EQ(young.samples().front().takenAt, 0);
    EXPECT_EQ(young.samples()[5].takenAt, 6);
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
    // 12 samples every 7 s (77 s) carry no drift yet; every 40 s (440 s) they do, also a rate
    // that no quartz gives but time keeping slewing both clocks can.
    for (const Case& c : {Case{20, 7, 0}, Case{20, 40, 20e-6}, Case{-35, 40, -35e-6}, Case{1000, 40, 1000e-6}}) {
        SyncEstimator e;
        double t = 100;
        for (int i = 0; i < 12; ++i, t += c.every) addSample(e, 50 + c.driftPpm * 1e-6 * t, 0.002 + 0.001 * (i % 3), t);
        EXPECT_NEAR(e.drift(), c.expectedDrift, 1e-9) << c.driftPpm << " ppm every " << c.every << " s";
        const double now = t + 5;
        const double truth = 50 + c.driftPpm * 1e-6 * now;
        if (c.expectedDrift != 0) EXPECT_NEAR(*e.offsetAt(now), truth, 1e-9);
        else EXPECT_DOUBLE_EQ(*e.offsetAt(now), *e.offset());
        EXPECT_GE(e.errorAt(now), std::abs(*e.offsetAt(now) - truth));
    }
}

TEST(SyncEstimator, AStepOfTheStartClockEmptiesTheStoreOfWhatCameBefore) {
    SyncEstimator e;
    for (int i = 0; i < 12; ++i) addSample(e, 5.0, 0.004, i * 0.7);
    const auto update = addSample(e, 4.5, 0.004, 12 * 0.7);
    EXPECT_EQ(update.stepped, 12u);
    EXPECT_EQ(e.size(), 1u);
    EXPECT_DOUBLE_EQ(*e.offset(), 4.5);
    EXPECT_FALSE(e.full());
}

// Exchanges made by a simulated pair of clocks on a simulated network, the way the link makes
// them: a "sync" every 0.7 s until the store overflows, then every 7 s. At each answer, and again
// just before the next "sync" goes, the estimate's true error is set against the bound.
struct SyncNetwork {
    const char* name;
    double minutes = 10;
    std::function<double(std::mt19937&, int)> there, back;  // the k-th exchange's ways, s
    double driftPpm = 0;
    double stepAt = -1, step = 0;  // the start clock steps by `step` at this time, s
    double hold = 0;               // the start device's true holding time, s
    bool forgeHold = false;        // it claims to have held the answer for all but 1 us of the trip
};

struct SyncRun {
    double error = 0, bound = 0;  // at the end, s
    double worstExcess = -1;      // the largest true error minus bound seen (negative: always held)
    std::string text;             // the synchronisation text at the end
};

SyncRun runExchanges(const SyncNetwork& n) {
    std::mt19937 random(7);
    const double startOffset = 1000;
    auto startClock = [&](double t) {
        return t + startOffset + n.driftPpm * 1e-6 * t + (n.stepAt >= 0 && t >= n.stepAt ? n.step : 0);
    };
    auto truth = [&](double t) { return startClock(t) - t; };
    SyncEstimator e;
    SyncRun out;
    double t = 10;
    bool slow = false;
    double stepSeenAt = -1;
    for (int k = 0; t < n.minutes * 60; ++k) {
        const double there = n.there(random, k), back = n.back(random, k);
        SyncExchange x;
        x.sent = t;
        x.peerReceived = startClock(t + there);
        x.peerSent = startClock(t + there + n.hold);
        x.received = t + there + n.hold + back;
        if (n.forgeHold) x.peerReceived = x.peerSent - (x.received - x.sent - 1e-6);
        const auto update = e.add(x);
        if (update.overflowed) slow = true;
        const double next = t + (slow ? 7 : 0.7);
        if (n.stepAt >= 0 && stepSeenAt < 0 && x.received >= n.stepAt && update.outcome == SyncEstimator::Outcome::kept)
            stepSeenAt = x.received;
        // A step no answer has shown yet cannot be known: the bound holds again from the first
        // answer after it.
        for (const double now : {x.received, next - 1e-3}) {
            if (!e.offset() || (n.stepAt >= 0 && now >= n.stepAt && (stepSeenAt < 0 || now < stepSeenAt))) continue;
            const double error = std::abs(*e.offsetAt(now) - truth(now));
            out.worstExcess = std::max(out.worstExcess, error - e.errorAt(now));
            out.error = error;
            out.bound = e.errorAt(now);
        }
        t = next;
    }
    out.text = syncProgressText(e.size(), e.error(), 1.0 / 30);
    out.text = out.text.substr(0, out.text.find('\n'));
    return out;
}

std::function<double(std::mt19937&, int)> delaysBetween(double lo, double hi) {
    return [=](std::mt19937& r, int) { return std::uniform_real_distribution<double>(lo, hi)(r); };
}

TEST(SyncEstimator, TheBoundHoldsOnUnluckyAndHostileLinks) {
    const auto fixed = [](double d) { return [d](std::mt19937&, int) { return d; }; };
    // Side by side for the first twelve answers (0.5 ms each way), then 2.5 to 7.5 ms each way.
    const auto sideBySideFirst = [](std::mt19937& r, int k) {
        return k < 12 ? 0.0005 : std::uniform_real_distribution<double>(0.0025, 0.0075)(r);
    };
    const SyncNetwork cases[] = {
        {"symmetric 1-3 ms", 10, delaysBetween(0.001, 0.003), delaysBetween(0.001, 0.003)},
        {"asymmetric 20 ms there, 2 back", 10, fixed(0.020), fixed(0.002)},
        {"asymmetric 150 ms there, 1 back", 10, fixed(0.150), fixed(0.001)},
        {"30 ppm, quickest first, 1 h", 60, sideBySideFirst, sideBySideFirst, 30},
        {"30 ppm, quickest first, 4 h", 240, sideBySideFirst, sideBySideFirst, 30},
        {"start clock steps back 0.5 s at 5 min, 30 s on", 5.5, delaysBetween(0.001, 0.003), delaysBetween(0.001, 0.003), 0, 300, -0.5},
        {"forged hold, 2 ms each way", 10, fixed(0.002), fixed(0.002), 0, -1, 0, 0, true},
        {"1000 ppm", 10, delaysBetween(0.001, 0.003), delaysBetween(0.001, 0.003), 1000},
    };
    std::printf("%-34s %12s %12s %14s  %s\n", "case", "error ms", "bound ms", "worst excess", "shown");
    for (const SyncNetwork& n : cases) {
        const SyncRun o = runExchanges(n);
        std::printf("%-34s %12.3f %12.3f %14.3f  %s\n", n.name, o.error * 1000, o.bound * 1000, o.worstExcess * 1000,
                    o.text.c_str());
        EXPECT_LE(o.worstExcess, 0) << n.name;
    }
}

}  // namespace
}  // namespace meters
