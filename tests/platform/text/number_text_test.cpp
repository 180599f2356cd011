/*
 * Covers numbers as users see and type them: formatDecimal writes a value with a fixed count of
 * fraction digits in a locale's marks, and parseDecimal reads such a text back. Expected texts are
 * spelled out for each locale, down to the kind of space and minus sign. Most calls name their
 * locale; one test goes through the current locale and resets it at the end. Another calls the
 * formatter from several threads with changing locales and digit counts.
 */
#include <atomic>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "platform/text/locale.h"
#include "platform/text/number_text.h"

namespace text {
namespace {

// Swedish groups with a no-break space and writes a true minus sign.
const std::string nbsp = "\u00a0";
const std::string minus = "\u2212";

struct NumberCase {
    double value;
    int digits;
    std::string enUS, deDE, svSE;
};

TEST(FormatDecimal, FixedDigitsTiesToEvenAndTheLocalesMarks) {
    // Grouping is applied after rounding, and zero digits drop the decimal mark too: 1234567.891
    // with none becomes 1,234,568. A negative value keeps its sign, as -0.25 to -0.2.
    const std::vector<NumberCase> cases = {
        {0.125, 2, "0.12", "0,12", "0,12"},  // exactly half: to the even digit
        {0.135, 2, "0.14", "0,14", "0,14"},  // the shortest form 0.135 rounds to even, upward
        {12.25, 1, "12.2", "12,2", "12,2"},
        {2.5, 0, "2", "2", "2"},
        {3.5, 0, "4", "4", "4"},
        {1234.5, 2, "1,234.50", "1.234,50", "1" + nbsp + "234,50"},
        {1234.6, 0, "1,235", "1.235", "1" + nbsp + "235"},
        {1234567.891, 0, "1,234,568", "1.234.568", "1" + nbsp + "234" + nbsp + "568"},
        {1234567.891, 1, "1,234,567.9", "1.234.567,9", "1" + nbsp + "234" + nbsp + "567,9"},
        {1234567.891, 2, "1,234,567.89", "1.234.567,89", "1" + nbsp + "234" + nbsp + "567,89"},
        {1234567.891, 3, "1,234,567.891", "1.234.567,891", "1" + nbsp + "234" + nbsp + "567,891"},
        {-1234.5, 2, "-1,234.50", "-1.234,50", minus + "1" + nbsp + "234,50"},
        {-0.25, 1, "-0.2", "-0,2", minus + "0,2"},
        {1e15, 1, "1,000,000,000,000,000.0", "1.000.000.000.000.000,0",
         "1" + nbsp + "000" + nbsp + "000" + nbsp + "000" + nbsp + "000" + nbsp + "000,0"},
        {7.0, 3, "7.000", "7,000", "7,000"},
        {0.0, 0, "0", "0", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " with " << c.digits << " digits");
        EXPECT_EQ(formatDecimal(c.value, c.digits, "en_US"), c.enUS);
        EXPECT_EQ(formatDecimal(c.value, c.digits, "de_DE"), c.deDE);
        EXPECT_EQ(formatDecimal(c.value, c.digits, "sv_SE"), c.svSE);
    }
}

TEST(FormatDecimal, DigitCountOutOfRangeGivesNone) {
    EXPECT_EQ(formatDecimal(1.5, -1, "en_US"), std::nullopt);
    EXPECT_EQ(formatDecimal(1.5, kMaxFractionDigits + 1, "en_US"), std::nullopt);
    // The largest count is still accepted. The 5 takes up one fraction digit, so one zero fewer
    // than the maximum follows it.
    EXPECT_EQ(formatDecimal(1.5, kMaxFractionDigits, "en_US"), "1.5" + std::string(kMaxFractionDigits - 1, '0'));
}

TEST(FormatDecimal, NonFiniteValuesGiveTheLocalesSymbols) {
    // Unlike a bad digit count, a value that is not finite still gives a text.
    EXPECT_EQ(formatDecimal(std::numeric_limits<double>::quiet_NaN(), 2, "en_US"), "NaN");
    EXPECT_EQ(formatDecimal(std::numeric_limits<double>::infinity(), 2, "en_US"), "\u221e");
}

TEST(FormatDecimal, FollowsTheCurrentLocale) {
    setCurrentLocale("de_DE");
    EXPECT_EQ(formatDecimal(1234.5, 2), "1.234,50");
    setCurrentLocale("en_US");
    EXPECT_EQ(formatDecimal(1234.5, 2), "1,234.50");
    // The current locale is shared by the process, so it must not stay en_US for later tests.
    setCurrentLocale("");
}

TEST(FormatDecimal, SharedFormattersGiveTheSameTextsFromManyThreads) {
    const std::vector<std::string> enUS = {"1,234,568", "1,234,567.9", "1,234,567.89", "1,234,567.891"};
    const std::vector<std::string> deDE = {"1.234.568", "1.234.567,9", "1.234.567,89", "1.234.567,891"};
    std::atomic<int> wrong = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                // Digits and locale change with nearly every call, so that threads ask for
                // different formats at the same time. The cycles of 4 and 3 have no common factor,
                // so any 12 steps in a row meet each pairing. For example t = 1, i = 2 gives 3
                // digits in en_US: "1,234,567.891".
                const int digits = (i + t) % 4;
                const bool english = (i + t) % 3 == 0;
                const auto got = formatDecimal(1234567.891, digits, english ? "en_US" : "de_DE");
                // Both tables are indexed by the digit count, so their order matters. Mismatches
                // are only counted here and checked once the threads have joined.
                if (got != (english ? enUS : deDE)[digits]) ++wrong;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong, 0);
}

// An expected nullopt means the parser has to refuse the text in that locale.
struct ParseCase {
    std::string text;
    std::optional<double> enUS, deDE;
};

TEST(ParseDecimal, TheLocalesMarkAndGroupingWholeTextOnly) {
    // The same text can be valid in both locales with different values: "1,800" is 1800 in en_US
    // and 1.8 in de_DE. Trailing text makes the whole input fail instead of giving the number
    // before it.
    const std::vector<ParseCase> cases = {
        {"1,8", std::nullopt, 1.8},     // a comma groups thousands in en_US, three digits after it
        {"1.8", 1.8, std::nullopt},     // a point groups in de_DE
        {"1,800", 1800, 1.8},
        {"1.800,5", std::nullopt, 1800.5},
        {"-2,25", std::nullopt, -2.25},
        {"7", 7, 7},
        {"", std::nullopt, std::nullopt},
        {"1,8 m", std::nullopt, std::nullopt},
        {"abc", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseDecimal(c.text, "en_US"), c.enUS);
        EXPECT_EQ(parseDecimal(c.text, "de_DE"), c.deDE);
    }
}

}  // namespace
}  // namespace text
