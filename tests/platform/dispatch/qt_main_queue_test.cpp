/*
 * Checks QtMainQueue against a real Qt event loop and the real clock. A posted, delayed or
 * repeating call runs only while events are processed, so the tests queue work and then call
 * spinUntil, either to wait for a flag or to let a fixed time pass in which nothing should happen.
 */
#include <QCoreApplication>
#include <QElapsedTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

#include "platform/dispatch/qt_main_queue.h"

namespace dispatch {
namespace {

// Spins the Qt event loop until done() or the time-out; returns done().
template <typename Done>
bool spinUntil(Done done, int timeoutMs = 3000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Asks once more, so that a condition met in the last round before the time-out still counts.
    return done();
}

TEST(QtMainQueue, PostFromAnotherThreadRunsOnTheGuiThread) {
    QtMainQueue q;
    std::atomic<bool> onMain = false, ran = false;
    std::thread t([&] {
        EXPECT_FALSE(q.isCurrent());
        // onMain is stored before ran, so once the spin sees ran the other flag holds its result.
        q.post([&] { onMain = q.isCurrent(); ran = true; });
    });
    t.join();
    ASSERT_TRUE(spinUntil([&] { return ran.load(); }));
    EXPECT_TRUE(onMain);
}

TEST(QtMainQueue, DelayedCallWaitsAndCancelStopsIt) {
    QtMainQueue q;
    const double start = q.now();
    double firedAt = 0;
    bool cancelledRan = false;
    q.postAfter(0.05, [&] { firedAt = q.now(); });
    Cancel c = q.postAfter(0.02, [&] { cancelledRan = true; });
    c.cancel();
    ASSERT_TRUE(spinUntil([&] { return firedAt > 0; }));
    // Allows 5 ms less than the 50 ms asked for, as a timer can fire slightly early.
    EXPECT_GE(firedAt - start, 0.045);
    // The condition is never true, so this spins for the full 50 ms, well past the 20 ms at which
    // the cancelled call was due.
    spinUntil([] { return false; }, 50);
    EXPECT_FALSE(cancelledRan);
}

TEST(QtMainQueue, RepeatingTimerRunsUntilCancelled) {
    QtMainQueue q;
    int runs = 0;
    Cancel c = q.repeat(0.01, [&] { ++runs; });
    ASSERT_TRUE(spinUntil([&] { return runs >= 3; }));
    c.cancel();
    const int at = runs;
    // 60 ms leaves room for about six more runs at 10 ms, so a timer still alive would change the
    // count.
    spinUntil([] { return false; }, 60);
    EXPECT_EQ(runs, at);
}

TEST(QtMainQueue, CallsQueuedToADestroyedQueueAreDropped) {
    bool ran = false;
    {
        QtMainQueue q;
        q.post([&] { ran = true; });
    }
    // No events were processed inside the block, so the call was still waiting when its queue was
    // destroyed.
    spinUntil([] { return false; }, 30);
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace dispatch
