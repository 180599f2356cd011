/*
 * Pins the data behind the guide menu without opening a window: the rows built from the site
 * settings and other applications, their heights, store addresses, the version text, the parsed
 * data file and the guide list. Each test passes plain values to free functions and compares the
 * results, so the tests share only two constants and can run in any order.
 */
#include <gtest/gtest.h>

#include "help/guide_menu.h"

namespace help {
namespace {

// The third value comes back in the review row as "quorvex/id987654".
const SiteSettings kSite{"https://site.example", "dev@site.example", "987654"};
const std::vector<OtherApp> kOthers = {{"A", "a/id1"}, {"B", "b/id2"}, {"C", "c/id3"}, {"D", "d/id4"}, {"E", "e/id5"}};

// Six rows of the program's own come first, then one for each of the five other applications.
TEST(GuideMenuTest, ElevenRowsInTheirOrderWithTheirTargets) {
    const std::vector<GuideRow> rows = guideRows(kSite, kOthers);
    const std::vector<GuideRow> expected = {
        {"Quorvex Guides", "guides", LinkType::guide},
        {"Questions & Answers", "QA", LinkType::bundle},
        {"Quorvex Video", "https://site.example/guide/quorvex/videoframe.html", LinkType::shared},
        {"Contact the developer", "mailto:dev@site.example?subject=Quorvex", LinkType::shared},
        {"Review Quorvex", "quorvex/id987654", LinkType::appstore},
        {"site.example", "https://site.example", LinkType::shared},
        {"A", "a/id1", LinkType::appstore},
        {"B", "b/id2", LinkType::appstore},
        {"C", "c/id3", LinkType::appstore},
        {"D", "d/id4", LinkType::appstore},
        {"E", "e/id5", LinkType::appstore},
    };
    EXPECT_EQ(rows, expected);

    // Unconfigured addresses leave the rows without a target rather than with a made-up one.
    const std::vector<GuideRow> bare = guideRows({}, {});
    // Asserted rather than expected, because the lines below index into the list.
    ASSERT_EQ(bare.size(), 6u);
    EXPECT_EQ(bare[2].link, "");
    EXPECT_EQ(bare[3].link, "");
    EXPECT_EQ(bare[5].link, "");
}

// The limit lies between 4 and 5: row 5 has height 0 at launch 4 and 54 at launch 5. Its
// neighbours, rows 4 and 6, keep their height at launch 3.
TEST(GuideMenuTest, TheSiteRowIsHiddenDuringTheFirstFourLaunches) {
    struct Case {
        long long runno;
        int row;
        int height;
    } cases[] = {
        {3, 5, 0}, {4, 5, 0}, {5, 5, 54}, {3, 4, 54}, {3, 6, 54}, {0, 5, 0}, {100, 0, 54},
    };
    for (const Case& k : cases)
        EXPECT_EQ(guideRowHeight(k.row, k.runno), k.height) << "runno " << k.runno << " row " << k.row;
}

TEST(GuideMenuTest, StorePagesAndVersion) {
    EXPECT_EQ(storePageUrl("https://store.example", "quorvex/id987654"),
              "https://store.example/app/quorvex/id987654?mt=8");
    // A trailing slash on the store address must not be doubled in the result.
    EXPECT_EQ(storePageUrl("https://store.example/", "a/id1"), "https://store.example/app/a/id1?mt=8");
    EXPECT_EQ(storePageUrl("", "a/id1"), std::nullopt);
    EXPECT_EQ(versionText("12.2"), "v. 12.2");
    EXPECT_EQ(versionText(""), std::nullopt);
}

// A bad entry costs only itself: a missing path, a numeric title and an empty title are dropped
// while B is kept. Input that is no array or no JSON gives an empty list.
TEST(GuideMenuTest, OtherApplicationsFromTheirDataFile) {
    struct Case {
        const char* name;
        const char* json;
        std::vector<OtherApp> apps;
    } cases[] = {
        {"two", R"([{"title":"A","path":"a/id1"},{"title":"B","path":"b/id2"}])", {{"A", "a/id1"}, {"B", "b/id2"}}},
        {"bad entries skipped", R"([{"title":"A"},{"title":1,"path":"x"},{"title":"","path":"y"},{"title":"B","path":"b/id2"}])",
         {{"B", "b/id2"}}},
        {"not an array", R"({"title":"A","path":"a/id1"})", {}},
        {"not JSON", "title=A", {}},
    };
    for (const Case& k : cases) EXPECT_EQ(parseOtherApps(k.json), k.apps) << k.name;
}

TEST(GuideMenuTest, TheGuideListHoldsTheFivePagesInOrder) {
    std::vector<std::string> links;
    for (const GuidePage& page : guideListPages()) {
        links.push_back(page.link);
        EXPECT_EQ(page.type, "bundle");
    }
    // The parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ(links, (std::vector<std::string>{"guide_overview", "guide_speedM", "guide_speedV", "guide_speedR",
                                               "distanceInfo"}));
}

}  // namespace
}  // namespace help
