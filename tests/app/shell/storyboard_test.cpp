/*
 * Holds the storyboard's tables against what the screens count on: the scene names, the identified
 * transitions with the values they hand over, and the links started by controls. Each test builds
 * a fresh registry from app::storyboard() and only reads it. No screen is registered or opened, so
 * names and connections are checked, not behaviour.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "app/shell/storyboard.h"

namespace {

using Names = std::vector<std::string>;

TEST(Storyboard, HoldsEveryScene) {
    const ui::SceneRegistry r = app::storyboard();
    const Names expected = {"mainMenu",    "LiveSpeed",  "LiveSetup",     "LiveResults",  "SetupCSV",
                            "MeasureSize", "speedV",     "analyzeSpeedV", "videoListV",   "setupSpeedV",
                            "resultsV",    "measureDistV", "tourSpeedV",  "speedM",       "setupSpeedM",
                            "resultsM",    "ResultsSpeedM", "measureDistM", "remoteCam",  "tourSpeedM",
                            "speedR",      "setupSpeedR", "distanceMenu", "distanceC",    "calibrateC",
                            "distanceS",   "distanceM",  "guide",         "GuideList",    "webView"};
    // Sorting both lists leaves the order of declaration free, while a missing, extra or doubled
    // name still fails.
    Names have = r.sceneNames();
    Names want = expected;
    std::sort(have.begin(), have.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(have, want);
}

TEST(Storyboard, IdentifiedTransitionsLeadWhereTheScreensExpect) {
    struct Case {
        const char* identifier;
        const char* source;
        const char* destination;
        bool byCode;
        Names handedOver;
    };
    const Case cases[] = {
        {"showLiveResults", "LiveSpeed", "LiveResults", false, {"resultsArray", "resultsText", "regression", "iKnee"}},
        {"showLiveSetup", "LiveSpeed", "LiveSetup", false, {"hasWide", "camFov", "newDevice"}},
        {"showLiveMeasure", "LiveSetup", "MeasureSize", false, {"camFov"}},
        {"showTourV", "speedV", "tourSpeedV", true, {}},
        {"analyzeMovie", "speedV", "analyzeSpeedV", true, {"videourl"}},
        {"analyzeVideo", "videoListV", "analyzeSpeedV", true, {"videourl"}},
        {"showResultsV", "analyzeSpeedV", "resultsV", false, {"timeArray", "blobArray", "resultDict"}},
        {"showResultsM", "speedM", "ResultsSpeedM", false, {"resultsText", "timeArray", "posArray", "recWidth"}},
        {"showSetupM", "speedM", "setupSpeedM", false, {"fps60", "remoteDel"}},
        {"showRemoteSetup", "speedR", "setupSpeedR", false, {"remoteDel"}},
        {"showCalibration", "distanceC", "calibrateC", false, {"delegate"}},
        {"showWebView", "guide", "webView", true, {"link"}},
        {"showWebView2", "GuideList", "webView", true, {"link"}},
    };
    const ui::SceneRegistry r = app::storyboard();
    // The loop finds only rows that the storyboard lacks; comparing the counts also catches a
    // transition added there without a row here.
    EXPECT_EQ(r.transitions().size(), std::size(cases));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identifier);
        const ui::SceneTransition* t = r.transition(c.identifier);
        // ASSERT rather than EXPECT, because the lines below read through the pointer.
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->source, c.source);
        EXPECT_EQ(t->destination, c.destination);
        EXPECT_EQ(t->startedByCode, c.byCode);
        // Compared as a list, so the order of the names counts too.
        EXPECT_EQ(t->handedOver, c.handedOver);
    }
}

// A misspelt scene name at either end of a link shows up here as one that is not declared.
TEST(Storyboard, ControlTransitionsJoinDeclaredScenes) {
    const ui::SceneRegistry r = app::storyboard();
    Names fromMenu;
    for (const ui::SceneLink& link : r.links()) {
        EXPECT_TRUE(r.isDeclared(link.source)) << link.source;
        EXPECT_TRUE(r.isDeclared(link.destination)) << link.destination;
        if (link.source == "mainMenu") fromMenu.push_back(link.destination);
    }
    // Not sorted, unlike the scene names: the menu's links must also come in this order, so moving
    // one in the storyboard fails here.
    EXPECT_EQ(fromMenu, (Names{"LiveSpeed", "speedV", "speedM", "speedR", "distanceMenu", "guide"}));
}

}  // namespace
