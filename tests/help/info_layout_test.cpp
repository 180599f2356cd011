/*
 * Checks the sizes of the information box and the splitting of a translated reply, with no widgets
 * involved. The layout function receives the frame size and a callback that gives the text height
 * for a width; the tests supply callbacks with known heights and choose values on both sides of
 * each limit.
 */
#include <gtest/gtest.h>

#include "help/info_layout.h"

namespace help {
namespace {

// A message whose height is `narrowHeight` at the narrow width and `wideHeight` at any other.
std::function<double(double)> message(double narrowWidth, double narrowHeight, double wideHeight) {
    // The comparison is exact, so the narrow height is returned only if the layout asks for
    // precisely that width.
    return [=](double width) { return width == narrowWidth ? narrowHeight : wideHeight; };
}

// The cases come in pairs one point apart: on the phone 497 keeps the text 135 wide, while 498
// widens it by 180 to 315. The box is the text plus 20 across and 110 down.
TEST(InfoLayoutTest, BoxAndTextFollowTheFrameAndTheMessage) {
    struct Case {
        const char* name;
        float w, h;
        double narrow, narrowHeight, wideHeight;
        double font, textWidth, boxWidth, textHeight, boxHeight;
    } cases[] = {
        {"phone, fits", 375, 667, 135, 497, 300, 14, 135, 155, 517, 627},
        {"phone, too tall", 375, 667, 135, 498, 300, 14, 315, 335, 517, 627},
        {"tablet, fits", 768, 1024, 28, 554, 300, 15, 28, 48, 574, 684},
        {"tablet, too tall", 768, 1024, 28, 555, 300, 15, 208, 228, 574, 684},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const InfoLayout l = infoLayout(k.w, k.h, message(k.narrow, k.narrowHeight, k.wideHeight));
        EXPECT_EQ(l.fontSize, k.font);
        EXPECT_DOUBLE_EQ(l.textWidth, k.textWidth);
        EXPECT_DOUBLE_EQ(l.boxWidth, k.boxWidth);
        EXPECT_DOUBLE_EQ(l.textHeight, k.textHeight);
        EXPECT_DOUBLE_EQ(l.boxHeight, k.boxHeight);
        // The box is centred: on the phone 375 / 2 - 155 / 2 = 110.
        EXPECT_DOUBLE_EQ(l.boxX, k.w / 2.0 - k.boxWidth / 2.0);
        EXPECT_DOUBLE_EQ(l.boxY, k.h / 2.0 - k.boxHeight / 2.0);
    }
}

TEST(InfoLayoutTest, TheHintShowsOnlyWhenTheTextOverflows) {
    // Phone frame: the body is 517 high; the hint needs more than 10 points beyond it.
    for (const auto& [height, overflows] : std::vector<std::pair<double, bool>>{{300, false}, {527, false}, {527.5, true}}) {
        const InfoLayout l = infoLayout(375, 667, [&](double) { return height; });
        EXPECT_EQ(l.overflows, overflows) << height;
        // The full height is the message's own, even where the body is shorter.
        EXPECT_DOUBLE_EQ(l.fullHeight, height);
    }
}

// Only the first empty line divides: later ones stay in the body, and a single line break does not
// count. A reply that ends at the break has a title and an empty body.
TEST(InfoLayoutTest, ATranslatedReplySplitsIntoTitleAndBodyAtTheFirstParagraphBreak) {
    struct Case {
        const char* reply;
        bool hasTitle;
        const char* title;
        const char* body;
    } cases[] = {
        {"Titel\n\nAbsatz eins\n\nAbsatz zwei", true, "Titel", "Absatz eins\n\nAbsatz zwei"},
        {"Nur ein Absatz\nmit Zeile", false, "", "Nur ein Absatz\nmit Zeile"},
        {"Titel\n\n", true, "Titel", ""},
    };
    for (const Case& k : cases) {
        const TranslatedParts p = splitTranslation(k.reply);
        EXPECT_EQ(p.hasTitle, k.hasTitle) << k.reply;
        EXPECT_EQ(p.title, k.title) << k.reply;
        EXPECT_EQ(p.body, k.body) << k.reply;
    }
}

}  // namespace
}  // namespace help
