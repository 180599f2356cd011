// Lenient reading of numbers from texts, and the typed readers of stored values.
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

#include "platform/store/user_defaults.h"
#include "platform/text/leading_number.h"
#include "support/test_env.h"

namespace {

using store::Value;
// Numbers too large for a double are expected to stop here instead of becoming infinite, so
// "1e999" reads as this value and "-1e999" as its negative.
constexpr double kMaxDouble = std::numeric_limits<double>::max();
constexpr int64_t kMaxInt = std::numeric_limits<int64_t>::max();
constexpr int64_t kMinInt = std::numeric_limits<int64_t>::min();

// Reading stops at the first character that cannot continue the number: "1,5" gives 1, "0x10"
// gives 0, and "2e+" gives 2 because an exponent without digits is dropped. An exponent too long
// for an integer still counts: huge for "0.00001e99999999999999999999", vanishing for its negative
// counterpart.
TEST(LeadingNumber, ReadsTheNumberATextStartsWith) {
    struct Case {
        const char* text;
        std::optional<double> number;
    };
    const Case cases[] = {
        {"12.5 m", 12.5},  {"  3x", 3},      {"\t\n 42", 42},   {"+7", 7},        {"-0.25", -0.25},
        {".5", 0.5},       {"-.5", -0.5},    {"7.", 7},         {"1e3", 1000},    {"1E-2kg", 0.01},
        {"2e", 2},         {"2e+", 2},       {"3e-x", 3},       {"1,5", 1},       {"0x10", 0},
        {"1e999", kMaxDouble}, {"-1e999", -kMaxDouble}, {"1e-999", 0}, {"-0.0001e-400", 0},
        {"0.00001e99999999999999999999", kMaxDouble}, {"123456789e-99999999999999999999", 0},
        {"abc", {}},       {"", {}},         {"   ", {}},        {"-", {}},        {"+", {}},
        {".", {}},         {"-.", {}},       {"- 5", {}},       {"e5", {}},       {"inf", {}},
        {"-inf", {}},      {"nan", {}},      {"Infinity", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("text: \"") + c.text + "\"");
        const auto got = text::leadingNumber(c.text);
        // This has to stop the case on a mismatch, because the dereference of c.number below
        // relies on both being set or both being empty.
        ASSERT_EQ(got.has_value(), c.number.has_value());
        if (got) {
            EXPECT_DOUBLE_EQ(*got, *c.number);
            // EXPECT_DOUBLE_EQ accepts values a few steps apart, and infinity is one step above
            // the largest double, so only this line catches an infinite result.
            EXPECT_TRUE(std::isfinite(*got));
        }
    }
}

// Unlike the double form, this one takes neither a fraction nor an exponent: "1e3" is 1 here and
// 1000 there, and ".5" has no leading digit and so no number at all.
TEST(LeadingNumber, IntegerFormReadsDigitsOnlyAndSaturates) {
    struct Case {
        const char* text;
        std::optional<int64_t> number;
    };
    const Case cases[] = {
        {"12.5", 12},   {"1e3", 1},    {" -42abc", -42}, {"+8", 8},  {"007", 7},
        {"9223372036854775807", kMaxInt},   {"99999999999999999999", kMaxInt},
        {"-9223372036854775808", kMinInt},  {"-99999999999999999999", kMinInt},
        {".5", {}},     {"-", {}},     {"+", {}},        {"x1", {}}, {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("text: \"") + c.text + "\"");
        EXPECT_EQ(text::leadingInteger(c.text), c.number);
    }
}

// Each row puts one stored value through all the readers, which may disagree: "1e3" is 1 as an
// integer but 1000 as a double, and "0.5" is 0 as an integer yet true as a truth value.
TEST(ValueReaders, ConvertBetweenTypesTheWayRecordsAreRead) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* label;
        Value value;
        int64_t integer;
        double number;  // toDouble, and toFloat unless `flt` says otherwise
        bool truth;
        std::optional<std::string> text;
        // Set where the float is not simply the double narrowed. Text beyond the float range stops
        // at the largest float, while a stored double of 1e300 turns into infinity.
        std::optional<float> flt = std::nullopt;
    };
    const Case cases[] = {
        {"text with unit", "12.5 m", 12, 12.5, true, "12.5 m"},
        {"text, no number", "abc", 0, 0, false, "abc"},
        {"text yes", "yes", 0, 0, true, "yes"},
        {"text True", " True", 0, 0, true, " True"},
        {"text zero", "0", 0, 0, false, "0"},
        {"text half", "0.5", 0, 0.5, true, "0.5"},
        {"text exponent", "1e3", 1, 1000, true, "1e3"},
        {"text inf", "inf", 0, 0, false, "inf"},
        {"text beyond float", "-1e39", -1, -1e39, true, "-1e39", -std::numeric_limits<float>::max()},
        {"double", 2.9, 2, 2.9, true, "2.9"},
        {"negative double", -2.9, -2, -2.9, true, "-2.9"},
        {"huge double", 1e300, kMaxInt, 1e300, true, "1e+300", std::numeric_limits<float>::infinity()},
        {"nan double", nan, 0, nan, true, "nan"},
        {"float", 0.1f, 0, double(0.1f), true, "0.1"},
        {"integer", int64_t{7}, 7, 7, true, "7"},
        {"bool", true, 1, 1, true, "1"},
        {"bytes", store::Bytes{1, 2}, 0, 0, false, {}},
        {"date", store::Date{5}, 0, 0, false, {}},
        {"array", store::Array{Value(1)}, 0, 0, false, {}},
        {"dictionary", store::Dictionary{{"a", Value(1)}}, 0, 0, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.value.toInteger(), c.integer);
        // NaN is unequal even to itself, so this row needs its own check; its float reading is not
        // compared.
        if (std::isnan(c.number)) {
            EXPECT_TRUE(std::isnan(c.value.toDouble()));
        } else {
            EXPECT_DOUBLE_EQ(c.value.toDouble(), c.number);
            EXPECT_EQ(c.value.toFloat(), c.flt.value_or(static_cast<float>(c.number)));
        }
        EXPECT_EQ(c.value.toBool(), c.truth);
        // Text comes back untouched, with the leading space of " True" still there. Bytes, dates
        // and containers have no text form, which is an empty optional and not an empty string.
        EXPECT_EQ(c.value.toString(), c.text);
    }
}

TEST(UserDefaultsReaders, AbsentKeysAndWrongTypesReadAsEmpty) {
    store::UserDefaults defaults(testenv::freshDir("readers") / "defaults.json");
    defaults.set("distance", "12.5 m");
    defaults.set("count", 5);
    defaults.set("blob", store::Bytes{9});

    EXPECT_EQ(defaults.integer("missing"), 0);
    EXPECT_EQ(defaults.doubleValue("missing"), 0.0);
    EXPECT_EQ(defaults.floatValue("missing"), 0.0f);
    EXPECT_FALSE(defaults.boolean("missing"));
    // The numeric readers above answer an absent key with zero, the same as a stored zero. From
    // here on absence shows as an empty result, so these readers can tell the two apart.
    EXPECT_FALSE(defaults.string("missing"));
    EXPECT_FALSE(defaults.array("missing"));
    EXPECT_FALSE(defaults.dictionary("missing"));
    EXPECT_FALSE(defaults.data("missing"));
    EXPECT_FALSE(defaults.object("missing"));

    EXPECT_EQ(defaults.integer("distance"), 12);
    EXPECT_FLOAT_EQ(defaults.floatValue("distance"), 12.5f);
    EXPECT_EQ(defaults.string("count"), "5");
    // Numbers and texts convert into each other, as the lines above show, but a single value is
    // never wrapped into a list, a dictionary or bytes.
    EXPECT_FALSE(defaults.array("count"));
    EXPECT_FALSE(defaults.dictionary("distance"));
    EXPECT_FALSE(defaults.data("distance"));
    EXPECT_FALSE(defaults.string("blob"));
    EXPECT_EQ(defaults.integer("blob"), 0);
}

}  // namespace
