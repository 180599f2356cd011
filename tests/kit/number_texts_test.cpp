/*
 * Checks the helpers that turn numbers into text and the strict reader that turns text into an
 * integer, each against a table of expected results. Most formatting tests run the same value
 * through an en_US and a de_DE locale, because the helpers take the separators from the current
 * locale rather than from an argument. That locale outlives a single call, so the fixture resets
 * it after each test. The integer reader doesn't depend on it and runs without the fixture.
 */
#include <cmath>
#include <gtest/gtest.h>

#include "kit/number_texts.h"
#include "platform/text/locale.h"

namespace kit {
namespace {

class NumberTexts : public testing::Test {
protected:
    // Runs even when an expectation has failed, so the German locale set last in a test can't leak
    // into the next one.
    void TearDown() override { text::setCurrentLocale(""); }
};

TEST_F(NumberTexts, FixedDigitsInEnglishAndGermanLocales) {
    struct Case {
        double value;
        int digits;
        const char* en;
        const char* de;
    } cases[] = {
        {1234.5, 2, "1,234.50", "1.234,50"},
        {2.5, 0, "2", "2"},          // ties to even
        {3.5, 0, "4", "4"},
        {12.25, 1, "12.2", "12,2"},  // ties to even
        {1234.6, 0, "1,235", "1.235"},
        {-0.5, 1, "-0.5", "-0,5"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.value << " / " << k.digits);
        text::setCurrentLocale("en_US");
        EXPECT_EQ(formatNumber(k.digits, k.value), k.en);
        // deciMal takes the value first and the digits second, the reverse of formatNumber. The
        // cast to float keeps 2.5, 3.5 and 12.25 exact, so their ties stay ties and one expected
        // text serves both functions.
        EXPECT_EQ(deciMal(static_cast<float>(k.value), k.digits), k.en);
        text::setCurrentLocale("de_DE");
        EXPECT_EQ(formatNumber(k.digits, k.value), k.de);
        EXPECT_EQ(deciMal(static_cast<float>(k.value), k.digits), k.de);
    }
}

TEST_F(NumberTexts, FormatNumberFallsBackToAFixedDotText) {
    text::setCurrentLocale("de_DE");
    // Digit counts of -1 and 99 are outside what is accepted: the text then has three decimals and
    // a dot, although the German locale is set.
    EXPECT_EQ(formatNumber(-1, 2.5), "2.500");
    EXPECT_EQ(formatNumber(99, 2.5), "2.500");
}

// Rounding comes before the split: 119.999 with two digits becomes 120.00 and then 2:00.00, where
// splitting first would give 1:60.00. Negative values are written only while they round to above
// -60.
TEST_F(NumberTexts, MinSecSplitsAfterRounding) {
    struct Case {
        double seconds;
        int digits;
        std::optional<std::string> en, de;
    } cases[] = {
        {7.25, 2, "7.25", "7,25"},
        {247.25, 2, "4:07.25", "4:07,25"},
        {3727.25, 2, "1:02:07.25", "1:02:07,25"},
        {-5.5, 2, "-5.50", "-5,50"},
        {-60, 2, std::nullopt, std::nullopt},
        {-59.999, 2, std::nullopt, std::nullopt},  // rounds to -60
        {59.999, 2, "1:00.00", "1:00,00"},
        {119.999, 2, "2:00.00", "2:00,00"},
        {3599.9996, 3, "1:00:00.000", "1:00:00,000"},
        {119.5, 0, "2:00", "2:00"},       // ties to even: 120
        {118.5, 0, "1:58", "1:58"},       // ties to even: 118
        {600.25, 1, "10:00.2", "10:00,2"},
        {36000, 0, "10:00:00", "10:00:00"},
        {std::nan(""), 2, std::nullopt, std::nullopt},
        {1e300, 2, std::nullopt, std::nullopt},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.seconds << " / " << k.digits);
        text::setCurrentLocale("en_US");
        EXPECT_EQ(minSec(k.seconds, k.digits), k.en);
        text::setCurrentLocale("de_DE");
        EXPECT_EQ(minSec(k.seconds, k.digits), k.de);
    }
}

// Text that isn't wholly one integer reads as 0, so a caller can't tell it from a real 0. The
// largest long long still reads exactly, and one more gives 0 instead of a clamped or wrapped
// value.
TEST(ToInt, AcceptsOnlyWholeSignedIntegers) {
    struct Case {
        std::optional<std::string_view> text;
        long long value;
    } cases[] = {
        {"42", 42}, {"-7", -7}, {"+7", 7}, {"007", 7},
        {" 42", 0}, {"42 ", 0}, {"4.2", 0}, {"4,2", 0}, {"42a", 0}, {"", 0}, {std::nullopt, 0},
        {"+", 0}, {"-", 0}, {"+-7", 0}, {"--7", 0}, {"++7", 0},
        {"9223372036854775807", 9223372036854775807LL}, {"9223372036854775808", 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.text.value_or("<none>")));
        EXPECT_EQ(toInt(k.text), k.value);
    }
}

}  // namespace
}  // namespace kit
