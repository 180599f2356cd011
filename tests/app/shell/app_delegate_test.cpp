/*
 * Checks when the idle timer is held off, first as a pure function of a state change, then through
 * the delegate at launch and quit.
 */
#include <gtest/gtest.h>

#include "app/shell/app_delegate.h"
#include "platform/services/idle_inhibitor.h"

namespace app {
namespace {

// True keeps the screen awake. Inactive depends on where it came from: false after Active, true
// after Hidden or Suspended. Inactive to Hidden changes nothing, as leaving Active has already
// given false.
TEST(AppDelegate, IdleTimerFollowsTheApplicationState) {
    struct Case {
        Qt::ApplicationState from, to;
        std::optional<bool> disabled;
    } cases[] = {
        {Qt::ApplicationInactive, Qt::ApplicationActive, true},     // became active
        {Qt::ApplicationHidden, Qt::ApplicationActive, true},
        {Qt::ApplicationActive, Qt::ApplicationInactive, false},    // will resign active
        {Qt::ApplicationHidden, Qt::ApplicationInactive, true},     // will enter foreground
        {Qt::ApplicationSuspended, Qt::ApplicationInactive, true},
        {Qt::ApplicationInactive, Qt::ApplicationHidden, std::nullopt},  // entered background
        {Qt::ApplicationActive, Qt::ApplicationHidden, false},
        {Qt::ApplicationActive, Qt::ApplicationSuspended, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.from << " -> " << k.to);
        EXPECT_EQ(idleTimerDisabledFor(k.from, k.to), k.disabled);
    }
}

TEST(AppDelegate, LaunchKeepsTheScreenAwakeAndQuittingLetsItSleep) {
    services::RecordingIdleInhibitor idle;
    AppDelegate delegate(idle);
    delegate.didFinishLaunching();
    EXPECT_TRUE(idle.disabled());
    delegate.willTerminate();
    // Comparing the whole list of calls also catches a repeated one, which the final state would
    // not show.
    EXPECT_EQ(idle.calls, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace app
