// A few of the timing sweep's pairs of generated crossings, replayed lock-stepped through both
// timing sessions: each interval within a quarter of a frame of the truth, with an uncertainty that
// covers its error, and a flickering light alone triggers nothing. Movies written and decoded: they
// run with the release build's clip tables (Clips/).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "support/test_env.h"
#include "timing_cases.h"

namespace {

timingsweep::Pair pairNamed(const std::string& name) {
    const auto all = timingsweep::timingPairs();
    const auto p = std::find_if(all.begin(), all.end(), [&](const timingsweep::Pair& k) { return k.name == name; });
    EXPECT_NE(p, all.end()) << "no such pair: " << name;
    return p == all.end() ? timingsweep::Pair{} : *p;
}

class TimingTableTest : public ::testing::TestWithParam<const char*> {};

TEST_P(TimingTableTest, TimesTheFrontsWithinAQuarterFrame) {
    const timingsweep::Pair p = pairNamed(GetParam());
    const timingsweep::Outcome o = timingsweep::runPair(p, testenv::freshDir("timing-pair"));
    ASSERT_FALSE(o.failed) << o.reason;
    ASSERT_EQ(o.run.results.size(), 1u) << (o.run.finishInfo.empty() ? "" : o.run.finishInfo.back());
    const meters::TimingResult& r = o.run.results.front();
    const double error = r.interval - p.interval;
    EXPECT_LE(std::abs(error), p.frameTime() / 4) << r.interval << " s for " << p.interval << " s";
    EXPECT_LE(std::abs(error), r.uncertainty()) << "the shown uncertainty does not cover the error";
    EXPECT_LT(r.startPlacing + r.finishPlacing, p.frameTime());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Clips, TimingTableTest, ::testing::Values(
    // A long box: decided on its body, timed at its front; the start clip's clock 2.98 s ahead of
    // the finish clip's, more than the start crossing's own time into its clip.
    "30 fps/box 330x150 900px/s/phase0.50/3.0s",
    // A ball across the boundary between two rows of strips, a fifth of a frame after the start.
    "30 fps/ball 110 900px/s/phase0.13/0.3s",
    // A fast ball filmed from the other side at the finish.
    "60 fps/ball 150 1400px/s/phase0.81/0.7s",
    // Under a light flickering at 100 Hz.
    "30 fps flicker/box 330x150 900px/s/phase0.81/1.5s"));
// clang-format on

class TimingDarkTest : public ::testing::TestWithParam<const char*> {};

TEST_P(TimingDarkTest, AFlickeringLightAloneTriggersNothing) {
    const timingsweep::Pair p = pairNamed(GetParam());
    const timingsweep::Outcome o = timingsweep::runPair(p, testenv::freshDir("timing-dark"));
    ASSERT_FALSE(o.failed) << o.reason;
    EXPECT_EQ(o.run.startTriggers, 0);
    EXPECT_EQ(o.run.finishTriggers, 0);
    EXPECT_TRUE(o.run.results.empty());
}

INSTANTIATE_TEST_SUITE_P(Clips, TimingDarkTest,
                         ::testing::Values("dark/flicker/sensitivity0.90", "dark/flicker/sensitivity0.95"));

}  // namespace
