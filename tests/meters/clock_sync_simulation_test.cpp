// The clock estimate over a simulated network in virtual time: both devices' links, the sync
// timer and the matching of answers as they run, with the network's delays, losses, a drifting
// clock, a spike and late duplicates. Each case prints its offset error after twelve samples and
// after ten minutes, with the error bound shown then, which the error never passes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>

#include "meters/timing_pair.h"

namespace meters {
namespace {

using Delays = net::VirtualNetwork::DatagramDelays;

// Delays from `base` to `base + jitter`, drawn from a seeded generator (the same every run);
// `loss` of them lost.
Delays jittered(double base, double jitter, double loss = 0, unsigned seed = 1) {
    auto random = std::make_shared<std::mt19937>(seed);
    return [=](double) {
        std::uniform_real_distribution<double> u(0, 1);
        if (u(*random) < loss) return std::vector<double>{};
        return std::vector<double>{base + jitter * u(*random)};
    };
}

struct Case {
    const char* name;
    Delays there, back;
    double driftPpm = 0;
    double bias = 0;        // what the method cannot see: half the difference of the two ways
    double bound12 = 0.0005;  // |error - bias| after twelve samples
    double bound600 = 0.0005;  // and after ten minutes
};

TEST(ClockSyncSimulation, OffsetErrorAfterTwelveSamplesAndAfterTenMinutes) {
    const double spikeFrom = 1100, spikeTo = 1160;  // a minute of one slow way
    const Case cases[] = {
        {"symmetric 1-3 ms", jittered(0.001, 0.002, 0, 1), jittered(0.001, 0.002, 0, 2)},
        {"asymmetric 1 ms there, 5 ms back", jittered(0.001, 0, 0, 3), jittered(0.005, 0, 0, 4), 0, -0.002},
        {"10 % loss each way", jittered(0.001, 0.002, 0.1, 5), jittered(0.001, 0.002, 0.1, 6)},
        // The store keeps samples up to 500 s old: their mean lags behind a drifting clock, the
        // drift followed does not.
        {"20 ppm drift", jittered(0.001, 0.002, 0, 7), jittered(0.001, 0.002, 0, 8), 20},
        {"150 ms spike for a minute", jittered(0.001, 0.002, 0, 9),
         [inner = jittered(0.001, 0.002, 0, 10), spikeFrom, spikeTo](double t) {
             auto d = inner(t);
             if (t >= spikeFrom && t < spikeTo && !d.empty()) d[0] += 0.15;
             return d;
         }},
        // Every answer comes twice, the copy after the next "sync" has gone out.
        {"late duplicate answers", jittered(0.001, 0.002, 0, 11),
         [inner = jittered(0.001, 0.002, 0, 12)](double t) {
             auto d = inner(t);
             if (!d.empty()) d.push_back(d[0] + 0.75);
             return d;
         }},
    };
    std::printf("%-36s %12s %12s %14s %14s %14s\n", "case", "error@12 ms", "bound@12 ms", "error@10min ms",
                "bound@10min ms", "mean alone ms");
    for (const Case& c : cases) {
        TimingPair::Options o;
        o.clockOffset = 1000;
        o.driftPpm = c.driftPpm;
        o.toStart.datagrams = c.there;
        o.toFinish.datagrams = c.back;
        TimingPair pair(o);
        ASSERT_TRUE(pair.synchronise(pair.now() + 60)) << c.name;
        const TimingLink& link = *pair.finish().link();
        auto truth = [&] { return pair.startClock(pair.now()) - pair.now(); };
        const double at12 = *link.clockOffsetAt(pair.now()) - truth();
        const double bound12 = link.syncErrorAt(pair.now());
        pair.runUntil(pair.now() + 600);
        const double at600 = *link.clockOffsetAt(pair.now()) - truth();
        const double bound600 = link.syncErrorAt(pair.now());
        const double meanAt600 = *link.clockOffset() - truth();  // the weighted mean alone
        std::printf("%-36s %12.3f %12.3f %14.3f %14.3f %14.3f\n", c.name, at12 * 1000, bound12 * 1000, at600 * 1000,
                    bound600 * 1000, meanAt600 * 1000);
        EXPECT_GE(bound12, std::abs(at12)) << c.name;
        EXPECT_GE(bound600, std::abs(at600)) << c.name;
        EXPECT_NEAR(at12, c.bias, c.bound12) << c.name;
        EXPECT_NEAR(at600, c.bias, c.bound600) << c.name;
        EXPECT_DOUBLE_EQ(pair.finish().link()->syncInterval(), 7) << c.name;
    }
}

}  // namespace
}  // namespace meters
