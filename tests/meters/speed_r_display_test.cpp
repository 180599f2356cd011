// The Divad E result as it is shown and imprinted.
#include <gtest/gtest.h>

#include "meters/speed_r_display.h"
#include "platform/text/locale.h"

namespace meters {
namespace {

TEST(SpeedRDisplay, DecimalsGoWithTheSinglePrecisionValue) {
    text::setCurrentLocale("en_US");
    // Two decimals show below 10, one from 10, none at 99.9f, which as a float lies slightly above
    // 99.9 and so rounds to "100".
    const struct {
        float value;
        int decimals;
        const char* text;
    } cases[] = {
        {0.0f, 2, "0.00"},  {2.0f, 2, "2.00"},   {9.99f, 2, "9.99"},  {10.0f, 1, "10.0"},
        {90.0f, 1, "90.0"}, {99.9f, 0, "100"},   {99.8f, 1, "99.8"},  {1234.4f, 0, "1,234"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(speedRDecimals(c.value), c.decimals);
        EXPECT_EQ(speedRValueText(c.value), c.text);
    }
    // The same value now takes a decimal comma, so the text follows the locale current at the
    // call.
    text::setCurrentLocale("de_DE");
    EXPECT_EQ(speedRValueText(90.0f), "90,0");
    text::setCurrentLocale("");
}

TEST(SpeedRDisplay, TheSnapshotLineHasTwoBlanksBeforeTheUnit) {
    text::setCurrentLocale("de_DE");
    // The unit brings one blank of its own; the second comes from the function.
    EXPECT_EQ(speedRSnapText(12.34f, " km/h"), "12.3  km/h") << "the mark is always a point";
    text::setCurrentLocale("");
    EXPECT_FALSE(speedRSnapDate(1.8e9).empty());
}

}  // namespace
}  // namespace meters
