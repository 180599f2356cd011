// The fixed position: a fresh fix at once and every second while started, none after stop().
#include <gtest/gtest.h>
#include <vector>

#include "platform/dispatch/main_queue.h"
#include "platform/dispatch/manual_main_queue.h"
#include "platform/services/position_source.h"

namespace services {
namespace {

TEST(FixedPosition, FreshFixesWhileStarted) {
    dispatch::ManualMainQueue queue;
    dispatch::setMainQueue(&queue);
    // The wall clock, which stamps the fixes, is separate from the queue's clock, which decides
    // when they come; the test moves both by hand.
    double wall = 1.8e9;
    std::vector<PositionFix> fixes;
    {
        FixedPosition position({59.5, 18.25}, [&] { return wall; });
        position.start([&](const PositionFix& f) { fixes.push_back(f); });
        // The first fix is due without any time passing.
        queue.runDue();
        ASSERT_EQ(fixes.size(), 1u);
        EXPECT_DOUBLE_EQ(fixes[0].coordinate.latitude, 59.5);
        EXPECT_DOUBLE_EQ(fixes[0].coordinate.longitude, 18.25);
        EXPECT_GE(fixes[0].horizontalAccuracy, 0);
        EXPECT_DOUBLE_EQ(fixes[0].timestamp, 1.8e9);
        // Moved before the queue, so the fix due at one second reads the new time.
        wall += 1;
        queue.advance(1);
        ASSERT_EQ(fixes.size(), 2u);
        EXPECT_DOUBLE_EQ(fixes[1].timestamp, 1.8e9 + 1) << "each fix is fresh";
        position.stop();
        // Long enough for five more fixes if the timer were still running.
        queue.advance(5);
        EXPECT_EQ(fixes.size(), 2u);
        // The queue is not run again before the source is gone, so even the immediate first fix
        // must be dropped. The count staying at 2 also shows that start() does not call back
        // directly.
        position.start([&](const PositionFix& f) { fixes.push_back(f); });
    }  // gone while started: nothing more comes
    queue.advance(5);
    EXPECT_EQ(fixes.size(), 2u);
    dispatch::setMainQueue(nullptr);
}

}  // namespace
}  // namespace services
