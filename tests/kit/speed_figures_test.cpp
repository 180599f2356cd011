/*
 * Checks that a formatted number is cut into its whole part and a fraction that keeps the decimal
 * mark, counted in characters and not in bytes.
 */
#include <gtest/gtest.h>

#include "kit/speed_figures.h"

namespace {

TEST(SpeedFigures, SplitsBeforeTheDecimalMarkByCharacters) {
    const struct {
        const char* locale;
        const char* text;
        int decimals;
        const char* whole;
        const char* fraction;
    } cases[] = {
        {"en_US", "12.34", 2, "12", ".34"},
        // Persian digits and decimal mark take two bytes each.
        {"fa_IR", "\u06f1\u06f2\u066b\u06f3\u06f4", 2, "\u06f1\u06f2", "\u066b\u06f3\u06f4"},
        {"en_US", "150", 0, "150", ""},
    };
    // The locale only labels a failure; the split gets just the text and the number of decimals.
    for (const auto& k : cases) {
        const kit::SpeedFigures figures = kit::splitSpeedFigures(k.text, k.decimals);
        EXPECT_EQ(figures.whole, k.whole) << k.locale << " " << k.text;
        EXPECT_EQ(figures.fraction, k.fraction) << k.locale << " " << k.text;
    }
}

}  // namespace
