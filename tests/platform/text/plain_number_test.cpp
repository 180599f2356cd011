/*
 * Checks the number texts that do not depend on the user's locale, with a point as decimal mark
 * and no grouping. writeNumber must give a text from which the matching reader gets back the very
 * same value; writeFixed rounds to a given count of digits. The readers are strict: a text that is
 * not wholly a number in range gives nullopt.
 */
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/text/locale.h"
#include "platform/text/plain_number.h"

namespace text {
namespace {

TEST(PlainNumber, ShortestTextsReadBackExactly) {
    const std::vector<double> values = {0.0, -0.0, 0.1, 1.0 / 3.0, -2.5, 1e21, 1e-7, 123456789.125,
                                        std::numeric_limits<double>::max(), std::numeric_limits<double>::min(),
                                        std::numeric_limits<double>::denorm_min()};
    for (double v : values) {
        const auto back = readDouble(writeNumber(v));
        ASSERT_TRUE(back) << writeNumber(v);
        // The sign is compared separately because -0.0 == 0.0, so a lost minus would pass the next
        // check.
        EXPECT_EQ(std::signbit(*back), std::signbit(v));
        EXPECT_EQ(*back, v) << writeNumber(v);
    }
    // A fixed seed gives the same values on each run, so a failure can be repeated.
    std::mt19937_64 random(7);
    for (int i = 0; i < 2000; ++i) {
        double d;
        float f;
        // Random bits are copied into the floating types to reach all magnitudes, not just an even
        // spread over one range. Patterns for NaN and infinity are drawn again, since the readers
        // refuse those. The shift picks 32 of the 64 bits for the float.
        do {
            const uint64_t bits = random();
            std::memcpy(&d, &bits, sizeof d);
            const auto bits32 = static_cast<uint32_t>(bits >> 17);
            std::memcpy(&f, &bits32, sizeof f);
        } while (!std::isfinite(d) || !std::isfinite(f));
        ASSERT_EQ(readDouble(writeNumber(d)), d) << writeNumber(d);
        ASSERT_EQ(readFloat(writeNumber(f)), f) << writeNumber(f);
    }
}

TEST(PlainNumber, WritersIgnoreTheUsersLocale) {
    setCurrentLocale("de_DE");
    EXPECT_EQ(writeNumber(1234.5), "1234.5");
    EXPECT_EQ(writeNumber(0.1f), "0.1");  // the float's own shortest form, not its double expansion
    EXPECT_EQ(writeFixed(1234.5, 2), "1234.50");
    setCurrentLocale("");
}

TEST(PlainNumber, FixedDigitsRoundTheExactValueTiesToEven) {
    // The stored value decides, not the decimal in the source: 0.125 and 0.375 are exact halves
    // and go to the even digit, while 1.005 is stored just below the half and goes down. A value
    // rounded to zero keeps its minus, and a negative digit count acts as zero.
    const std::vector<std::tuple<double, int, std::string>> cases = {
        {0.125, 2, "0.12"},  {0.375, 2, "0.38"}, {0.135, 2, "0.14"}, {2.5, 0, "2"},     {-1.5, 0, "-2"},
        {1.005, 2, "1.00"},  // 1.00499999999999989...
        {-0.001, 2, "-0.00"}, {1e20, 1, "100000000000000000000.0"}, {3.0, -4, "3"},
    };
    for (const auto& [value, digits, expected] : cases) EXPECT_EQ(writeFixed(value, digits), expected) << value;
}

TEST(PlainNumber, ReadersTakeOnlyAWholeFiniteNumber) {
    // The last text is built with its length, so that the zero byte is part of it: the reader must
    // see it as trailing data and not as the end. "1e999" is refused rather than read as infinity.
    const std::vector<std::pair<std::string, std::optional<double>>> cases = {
        {"12.5", 12.5},  {"-0.25", -0.25}, {"1e3", 1000.0}, {".5", 0.5},         {"7", 7.0},
        {"", {}},        {" 1", {}},       {"1 ", {}},      {"12.5 m", {}},      {"+1", {}},
        {"1,5", {}},     {"0x10", {}},     {"nan", {}},     {"inf", {}},         {"-infinity", {}},
        {"1e999", {}},   {"-", {}},        {"e5", {}},      {std::string("1\0", 2), {}},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(readDouble(in), out) << '"' << in << '"';
    // 1e39 would fit a double, but the largest float is about 3.4e38.
    EXPECT_EQ(readFloat("1e39"), std::nullopt);  // beyond the float range
    EXPECT_EQ(readFloat("0.1"), 0.1f);
}

TEST(PlainNumber, IntegerReaderTakesDigitsWithinRange) {
    // Both ends of the 64-bit range are accepted, and one above the maximum is refused, not
    // wrapped or clamped.
    const std::vector<std::pair<std::string, std::optional<int64_t>>> cases = {
        {"42", 42},
        {"-7", -7},
        {"9223372036854775807", std::numeric_limits<int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<int64_t>::min()},
        {"9223372036854775808", {}},
        {"+7", {}},
        {" 42", {}},
        {"4.2", {}},
        {"42a", {}},
        {"", {}},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(readInteger(in), out) << '"' << in << '"';
}

}  // namespace
}  // namespace text
