/*
 * Drives ManualMainQueue by its virtual clock, so the times are exact and no test has to sleep.
 * Posting only stores a call; it runs when the owner calls runDue, which leaves the clock alone,
 * or advance, which moves it. Other threads may post, and may move the clock with
 * advanceIfNothingDue, which runs nothing itself. The tests post lambdas that record what ran and
 * when, then step the clock and compare.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <thread>

#include "platform/dispatch/manual_main_queue.h"

namespace dispatch {
namespace {

TEST(ManualMainQueue, RunsByDueTimeThenByPostingOrderAtVirtualTimes) {
    ManualMainQueue q(100.0);
    std::string order;
    std::vector<double> times;
    q.postAfter(2.0, [&] { order += "c"; times.push_back(q.now()); });
    q.post([&] { order += "a"; times.push_back(q.now()); });
    q.postAfter(0.5, [&] { order += "b"; times.push_back(q.now()); });
    q.post([&] { order += "A"; });

    EXPECT_EQ(q.runDue(), 2);
    EXPECT_EQ(order, "aA");
    EXPECT_EQ(q.advance(1.0), 1);
    EXPECT_EQ(order, "aAb");
    EXPECT_EQ(q.now(), 101.0);
    // Moves from 101.0 to 106.0, but the clock stops at each due time on the way, so "c" reads
    // 102.0 and not 106.0.
    q.advance(5.0);
    EXPECT_EQ(order, "aAbc");
    EXPECT_EQ(times, (std::vector<double>{100.0, 100.5, 102.0}));
    EXPECT_EQ(q.now(), 106.0);
}

// Another thread may move the clock only across a stretch where nothing falls due; a call due by
// then (at that very time, or cancelled) keeps the clock where it is for the owner to run it.
TEST(ManualMainQueue, ClockMovesFromAnotherThreadOnlyWhereNothingFallsDue) {
    ManualMainQueue q(100.0);
    std::string ran;
    q.postAfter(2.0, [&] { ran += "a"; });
    bool moved = false;
    std::thread([&] { moved = q.advanceIfNothingDue(101.5); }).join();
    EXPECT_TRUE(moved);
    EXPECT_EQ(q.now(), 101.5);
    EXPECT_FALSE(q.advanceIfNothingDue(102.0));
    EXPECT_EQ(q.now(), 101.5);
    EXPECT_TRUE(q.advanceIfNothingDue(101.0));  // never backwards
    EXPECT_EQ(q.now(), 101.5);
    EXPECT_EQ(ran, "");
    // Reaches 102.0 exactly, and a call due at the new time is run, not left for the next step.
    q.advance(0.5);
    EXPECT_EQ(ran, "a");

    q.postAfter(1.0, [&] { ran += "b"; }).cancel();
    // The cancelled call was due at 103.0 and still holds the clock back. Only the owner's advance
    // clears it away, after which 104.0 is accepted.
    EXPECT_FALSE(q.advanceIfNothingDue(103.0));
    q.advance(1.0);
    EXPECT_EQ(ran, "a");
    EXPECT_TRUE(q.advanceIfNothingDue(104.0));
}

TEST(ManualMainQueue, CallsPostedWhileRunningRunInTheSamePassWhenDue) {
    ManualMainQueue q;
    int ran = 0;
    // The units count the immediate inner call and the tens the delayed one, so 1 and then 11 show
    // which has run.
    q.post([&] { q.post([&] { ++ran; }); q.postAfter(1, [&] { ran += 10; }); });
    q.runDue();
    EXPECT_EQ(ran, 1);
    q.advance(1);
    EXPECT_EQ(ran, 11);
}

TEST(ManualMainQueue, CancelledCallNeverRuns) {
    ManualMainQueue q;
    bool ran = false;
    Cancel c = q.postAfter(2, [&] { ran = true; });
    q.advance(1);
    c.cancel();
    q.advance(5);
    EXPECT_FALSE(ran);
    EXPECT_EQ(q.pending(), 0u);
}

TEST(ManualMainQueue, RepeatRunsEveryIntervalAndStopsWhenCancelledFromInside) {
    ManualMainQueue q(0);
    std::vector<double> at;
    Cancel c;
    // The lambda captures c by reference before repeat has returned the handle. That works because
    // the first run comes in advance, after the assignment.
    c = q.repeat(0.7, [&] {
        at.push_back(q.now());
        if (at.size() == 3) c.cancel();
    });
    // Ten seconds would have room for 14 runs at 0.7 s; cancelling in the third, at 2.1, ends the
    // series there.
    q.advance(10);
    ASSERT_EQ(at.size(), 3u);
    EXPECT_DOUBLE_EQ(at[0], 0.7);
    EXPECT_DOUBLE_EQ(at[2], 2.1);
}

TEST(ManualMainQueue, PostsFromOtherThreadsAreKept) {
    ManualMainQueue q;
    int ran = 0;
    std::thread t([&] {
        EXPECT_FALSE(q.isCurrent());
        // A plain int is enough for ran, since the lambdas run in runDue on the owner's thread,
        // after the join.
        for (int i = 0; i < 100; ++i) q.post([&] { ++ran; });
    });
    t.join();
    q.runDue();
    EXPECT_EQ(ran, 100);
    EXPECT_TRUE(q.isCurrent());
}

TEST(ManualMainQueue, NonFiniteOrNegativeDelayRunsNow) {
    ManualMainQueue q;
    int ran = 0;
    q.postAfter(-1, [&] { ++ran; });
    // NaN compares false with every number, so a due time computed from it would never be reached.
    q.postAfter(std::nan(""), [&] { ++ran; });
    q.runDue();
    EXPECT_EQ(ran, 2);
}

}  // namespace
}  // namespace dispatch
