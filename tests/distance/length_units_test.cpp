// Typed lengths, shown lengths and distances, and the two unit factors.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "distance/length_units.h"
#include "platform/text/locale.h"

namespace distance {
namespace {

class LengthUnits : public testing::Test {
protected:
    // The locale is shared by the whole process and some cases switch it to de_DE, so each test
    // sets its own starting point.
    LengthUnits() { text::setCurrentLocale("en_US"); }
    ~LengthUnits() override { text::setCurrentLocale(""); }
};

TEST_F(LengthUnits, TypedLengths) {
    struct Case {
        std::string typed, locale;
        float value;
        bool feet;
        std::string shown;
    };
    // A foot mark makes the text a length in feet: 5'11" is 5 + 11/12 = 5.917. Without the closing
    // inch mark the 11 is dropped, and the text is rewritten as 5'0" so that the field shows what
    // was understood. Text that gives no number has the value 0 and stays as typed.
    const std::vector<Case> cases = {
        {"5'11\"", "en_US", 5 + 11 / 12.0f, true, "5'11\""},
        {"5'11", "en_US", 5, true, "5'0\""},
        {"6'", "en_US", 6, true, "6'0\""},
        {"5\"11'", "en_US", 5, true, "5\"11'0\""},       // an inch mark before the feet is no inch mark
        {"'\"", "en_US", 0, true, "'\""},
        {"1,8", "de_DE", 1.8f, false, "1,8"},
        {"1,8", "en_US", 0, false, "1,8"},               // a grouping comma in the wrong place: no number
        {"1.80", "en_US", 1.8f, false, "1.80"},
        {"1.75 m", "de_DE", 1.75f, false, "1.75 m"},
        {"tall", "en_US", 0, false, "tall"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed + " in " + c.locale);
        text::setCurrentLocale(c.locale);
        const TypedLength t = readTypedLength(c.typed);
        EXPECT_FLOAT_EQ(t.value, c.value);
        EXPECT_EQ(t.feet, c.feet);
        EXPECT_EQ(t.text, c.shown);
    }
}

TEST_F(LengthUnits, AStoredLengthReopensAsTyped) {
    struct Case {
        float value;
        int unit;
        std::string shown;
    };
    // Inches are rounded to the nearest, not cut off: 5 + 11/12 as a float gives 10.99999 inches,
    // which truncation would show as 10. For 5.999 the 11.988 inches round to 12, and 5'12" must
    // not appear.
    const std::vector<Case> cases = {
        {5 + 11 / 12.0f, 1, "5'11\""},  // the float lies just under 11 inches
        {5 + 5 / 12.0f, 1, "5'5\""},
        {5.999f, 1, "6'0\""},           // rounds to 12 inches: carried into the feet
        {6, 1, "6'0\""},
        {1.78f, 0, "1.78"},
        {1.8f, 0, "1.80"},
    };
    for (const Case& c : cases) EXPECT_EQ(lengthText(c.value, c.unit), c.shown) << c.value;
    // Reading a typed length and writing it again must give the same text, or a reopened field
    // would differ from what the user entered.
    for (const std::string typed : {"5'11\"", "6'1\"", "5'0\"", "4'7\""})
        EXPECT_EQ(lengthText(readTypedLength(typed).value, 1), typed);
}

TEST_F(LengthUnits, DistancesAsShown) {
    struct Case {
        float distance;
        int unit;
        std::string shown;
    };
    // Inches are shown up to 100 ft, and above that whole feet with the rest cut off. Metres keep
    // one decimal up to 99.9. Negative feet are floored before the inches are taken, so -3.5 is -4
    // ft plus 6 inches. An infinite distance shows as a dash.
    const std::vector<Case> cases = {
        {100, 1, "100'0\""},  {100.01f, 1, "100'"}, {123.9f, 1, "123'"}, {12.5f, 1, "12'6\""},
        {99.8f, 0, "99.8"},   {100.2f, 0, "100"},   {99.9f, 0, "100"},   // 99.9 as a float lies above 99.9
        {99.85f, 0, "99.8"},  {1234.5f, 0, "1,234"}, {-3.5f, 1, "-4'6\""}, {-12.25f, 0, "-12.2"},
        {std::numeric_limits<float>::infinity(), 0, "-"},
    };
    for (const Case& c : cases) EXPECT_EQ(distanceText(c.distance, c.unit), c.shown) << c.distance;
}

TEST_F(LengthUnits, UnitFactors) {
    EXPECT_EQ(storedUnitFactor(0), 1.0f);
    EXPECT_EQ(storedUnitFactor(1), 0.305f);
    EXPECT_EQ(displayFactor(0), 1.0f);
    EXPECT_FLOAT_EQ(displayFactor(1), 3.2808399f);
    // 1 / 0.305 is 3.2787, not 3.2808, so replacing one factor by the inverse of the other would
    // change shown or saved distances.
    EXPECT_NE(displayFactor(1), 1 / storedUnitFactor(1)) << "not the reciprocal";
}

}  // namespace
}  // namespace distance
