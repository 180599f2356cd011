/*
 * Checks what an app launch decides from its stored record: which prompt to show, whether to look
 * up the store and whether to ask for a review. The first test feeds records straight to the
 * planning function. The others run the stored form, where each launch reads the values that the
 * one before it left, so the order of calls matters.
 */
#include <gtest/gtest.h>

#include "app/launch/launch_logic.h"
#include "support/test_env.h"

namespace app {
namespace {

constexpr double kNow = 1.8e9;  // some moment in 2027

TEST(LaunchLogic, DecidesByVersionRunnoReviewAndLastCheck) {
    using P = LaunchPrompt;
    // A record holds version, run counter, review state and time of the last check; a plan holds
    // prompt, store lookup, review request and the new counter. The counter rises by 1, or by 2
    // when a review is asked for: 10 becomes 12, but 11 with review state 1.
    struct Case {
        const char* name;
        LaunchRecord record;
        LaunchPlan plan;
    } cases[] = {
        {"first launch: welcome, no lookup", {0, 0, 0, {}}, {P::welcome, false, false, 1}},
        {"counter below 1 counts as first", {1220, -3, 0, {}}, {P::welcome, false, false, -2}},
        {"later launch: lookup, never checked", {1220, 5, 0, {}}, {P::none, true, false, 6}},
        {"later launch: lookup, checked long ago", {1220, 5, 0, kNow - 5.5}, {P::none, true, false, 6}},
        {"checked 5 s ago: no lookup", {1220, 5, 0, kNow - 5.0}, {P::none, false, false, 6}},
        {"build 1219 counts as updated", {1219, 5, 0, {}}, {P::whatsNew, false, false, 6}},
        {"update from 1200: what's new, no lookup", {1200, 5, 0, {}}, {P::whatsNew, false, false, 6}},
        {"runno 10, review 0: prompt, counts twice", {1220, 10, 0, {}}, {P::none, true, true, 12}},
        {"runno 10, review 1: no prompt", {1220, 10, 1, {}}, {P::none, true, false, 11}},
        {"runno 11: no prompt", {1220, 11, 0, {}}, {P::none, true, false, 12}},
        {"runno 25, review -1: prompt", {1220, 25, -1, {}}, {P::none, true, true, 27}},
        {"runno 100: last prompt", {1220, 100, 0, {}}, {P::none, true, true, 102}},
        {"runno 115: no more prompts", {1220, 115, 0, {}}, {P::none, true, false, 116}},
        {"what's new and review in one launch", {1100, 40, 0, {}}, {P::whatsNew, false, true, 42}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(planLaunch(k.record, kNow, true), k.plan);
    }
}

// The test framework builds a new fixture for each test, so each starts with its own settings in a
// fresh directory.
class LaunchLogicStored : public testing::Test {
protected:
    store::UserDefaults defaults{testenv::freshDir("launch") / "defaults.json"};
};

TEST_F(LaunchLogicStored, FirstLaunchThenUpdateThenLookupAcrossLaunches) {
    LaunchPlan first = runLaunchLogic(defaults, kNow, true);
    EXPECT_EQ(first.prompt, LaunchPrompt::welcome);
    EXPECT_FALSE(first.lookUpStore);
    EXPECT_EQ(defaults.integer("version"), 1220);
    EXPECT_EQ(defaults.integer("runno"), 1);

    defaults.set("version", store::Value(1200));  // as an older build would have left it
    LaunchPlan updated = runLaunchLogic(defaults, kNow + 60, true);
    EXPECT_EQ(updated.prompt, LaunchPrompt::whatsNew);
    EXPECT_FALSE(updated.lookUpStore);

    // No prompt this time: the launch before must have stored the current version again over the
    // 1200.
    LaunchPlan next = runLaunchLogic(defaults, kNow + 120, true);
    EXPECT_EQ(next.prompt, LaunchPrompt::none);
    EXPECT_TRUE(next.lookUpStore);
    writeLastCheck(defaults, kNow + 120);
    // The check was recorded at +120, so +123 is within the 5-second limit and +126 is past it.
    EXPECT_FALSE(runLaunchLogic(defaults, kNow + 123, true).lookUpStore) << "checked 3 s ago";
    EXPECT_TRUE(runLaunchLogic(defaults, kNow + 126, true).lookUpStore);
    // Five launches ran and none asked for a review, so each added 1.
    EXPECT_EQ(defaults.integer("runno"), 5);
}

TEST_F(LaunchLogicStored, ReviewPromptComesAtTheListedCountsUntilStopped) {
    defaults.set("version", store::Value(1220));
    defaults.set("runno", store::Value(9));
    std::vector<int64_t> askedAt;
    for (int launch = 0; launch < 40; ++launch) {
        // The counter is read before the launch, since the launch itself changes it.
        const int64_t before = defaults.integer("runno");
        if (runLaunchLogic(defaults, kNow, true).askForReview) askedAt.push_back(before);
    }
    // The asking launches step from 10 to 12, 25 to 27 and 40 to 42. From 9, forty launches plus
    // these three extra steps end at 52, short of the 55 set below.
    EXPECT_EQ(askedAt, (std::vector<int64_t>{10, 25, 40}));

    stopReviewPrompts(defaults);
    defaults.set("runno", store::Value(55));
    EXPECT_FALSE(runLaunchLogic(defaults, kNow, true).askForReview);
    // A single step confirms that no review was counted.
    EXPECT_EQ(defaults.integer("runno"), 56);
}

// The current version and a counter of 3 make this an ordinary later launch, so neither the
// welcome nor the update prompt can be what holds back the lookup.
TEST_F(LaunchLogicStored, LastCheckOfAnotherTypeCountsAsAbsent) {
    defaults.set("version", store::Value(1220));
    defaults.set("runno", store::Value(3));
    defaults.set("lastCheck", store::Value("yesterday"));
    EXPECT_TRUE(runLaunchLogic(defaults, kNow, true).lookUpStore);
}

}  // namespace
}  // namespace app
