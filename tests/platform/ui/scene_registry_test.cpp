/*
 * Checks how ui::SceneRegistry and ui::Navigator behave when scenes are declared but have no
 * screen. table() declares the scenes by three routes, the tests add a factory only where they
 * need one, and qlog::Capture collects the messages to compare. A refused step must log its reason
 * and leave the navigator's stack as it was.
 */
#include <QCoreApplication>
#include <QEvent>
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/ui/navigator.h"
#include "platform/ui/scene_registry.h"

namespace {

using Names = std::vector<std::string>;

class Blank final : public ui::Screen {};

// A small table: a screen, its results by a transition and a settings screen by a link.
ui::SceneRegistry table() {
    ui::SceneRegistry r;
    r.declareScene("mainMenu");
    r.declareTransition({"showLiveResults", "LiveSpeed", "LiveResults", false, {"resultsArray"}});
    r.declareLink("LiveResults", "SetupCSV");
    return r;
}

TEST(SceneRegistry, RefusesUnknownNamesAndSecondFactories) {
    ui::SceneRegistry r = table();
    qlog::Capture log;
    EXPECT_FALSE(r.registerScene<Blank>("liveSpeed"));  // the scene is spelt LiveSpeed
    EXPECT_TRUE(log.contains("no scene is called \"liveSpeed\""));
    EXPECT_TRUE(r.registerScene<Blank>("LiveSpeed"));
    EXPECT_FALSE(r.registerScene<Blank>("LiveSpeed"));
    EXPECT_TRUE(log.contains("has a screen already"));
    EXPECT_TRUE(r.isRegistered("LiveSpeed"));
    // The registration went into the local registry only, so nothing leaks into the one other code
    // shares.
    EXPECT_FALSE(ui::SceneRegistry::shared().isRegistered("LiveSpeed"));
}

TEST(SceneRegistry, ATransitionToAScreenNotBuiltYetLogsAndStays) {
    ui::SceneRegistry r = table();
    // LiveSpeed alone gets a factory; LiveResults and SetupCSV stay declared without one, so both
    // ways of leaving the screen must return null.
    r.registerScene<Blank>("LiveSpeed");
    ui::Navigator nav(r);
    ASSERT_TRUE(nav.setRootScene("LiveSpeed"));
    ui::Screen* live = nav.top();

    qlog::Capture log;
    struct Results {
        std::vector<double> resultsArray;
    };
    EXPECT_EQ(live->performTransition("showLiveResults", Results{{1.0, 2.0}}), nullptr);
    EXPECT_TRUE(log.contains("\"showLiveResults\" leads to \"LiveResults\", which is not built yet")) << log.text();
    EXPECT_EQ(nav.top(), live);

    EXPECT_EQ(live->showScene("SetupCSV"), nullptr);
    EXPECT_TRUE(log.contains("scene \"SetupCSV\" is not built yet")) << log.text();
    EXPECT_EQ(nav.depth(), 1);
    // A refused root must not tear down the old stack, or live would dangle.
    EXPECT_FALSE(nav.setRootScene("mainMenu"));
    EXPECT_EQ(nav.top(), live);
}

}  // namespace
