/*
 * Walks from the distance menu into each of its three tools and back, and then out of the menu
 * itself. Every return must end on the same menu object, not on a new one.
 */
#include <QPushButton>

#include "distance/screens/distance_c.h"
#include "distance/screens/distance_m.h"
#include "distance/screens/distance_menu.h"
#include "distance/screens/distance_s.h"
#include "tool_fixture.h"

namespace distance {
namespace {

using distancetest::ToolTest;

TEST_F(ToolTest, TheMenuOpensEachToolAndEachToolComesBack) {
    auto* menu = open<distanceMenu>("distanceMenu");
    ASSERT_NE(menu, nullptr);
    grab("distance_menu.png");
    for (const char* scene : {"distanceC", "distanceS", "distanceM"}) {
        SCOPED_TRACE(scene);
        menu->entryButton(scene)->click();
        settle();
        ASSERT_EQ(navigator()->top()->sceneName(), scene);
        navigator()->top()->backAction();
        settle();
        EXPECT_EQ(navigator()->top(), menu);
    }
    menu->menuButton->click();
    settle();
    // Leaving the menu takes it off the stack, so one scene remains.
    EXPECT_EQ(navigator()->depth(), 1);
}

}  // namespace
}  // namespace distance
