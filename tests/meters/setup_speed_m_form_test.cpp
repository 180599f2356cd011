// What Duroz I's settings screen shows and stores apart from its widgets.
#include <gtest/gtest.h>

#include <cmath>

#include "meters/setup_speed_m_form.h"
#include "platform/text/locale.h"

namespace meters {
namespace {

class LocaleScope {
public:
    explicit LocaleScope(const char* id) { text::setCurrentLocale(id); }
    ~LocaleScope() { text::setCurrentLocale(""); }
};

TEST(SetupSpeedMFormTest, DistanceFieldShowsWhatReadsBack) {
    LocaleScope locale("en_US");
    EXPECT_EQ(distanceFieldTextM(std::nullopt), "");
    const store::Dictionary one{{"distance", 12.5f}, {"distanceR", 0.0f}, {"unit", 1.0f}};
    EXPECT_EQ(distanceFieldTextM(store::Value(one)), "12.5");
    const store::Dictionary two{{"distance", 11.5f}, {"distanceR", 13.2f}, {"unit", 0.305f}};
    EXPECT_EQ(distanceFieldTextM(store::Value(two)), "11.5;13.2");
    // No grouping mark, which the field would read back as the end of the number.
    const store::Dictionary far{{"distance", 1234.5f}, {"distanceR", 0.0f}, {"unit", 1.0f}};
    EXPECT_EQ(distanceFieldTextM(store::Value(far)), "1234.5");
    LocaleScope comma("de_DE");
    EXPECT_EQ(distanceFieldTextM(store::Value(two)), "11,5;13,2");
}

TEST(SetupSpeedMFormTest, TypedDistances) {
    struct Case {
        const char* typed;
        int unit;
        float distance, distanceR;
    } cases[] = {
        {"12,5", 0, 12.5f, 0},   {"11.5;13.2", 1, 11.5f, 13.2f}, {"abc", 0, 0, 0},
        {"-4;5", 0, 0, 5},       {"20000", 0, 0, 0},            {"30000", 1, 30000, 0},  // 9.15 km in feet
        {"12,5;13,5", 0, 12.5f, 13.5f}, {"1e999", 0, 0, 0},
    };
    for (const Case& c : cases) {
        const TypedDistances d = typedDistancesM(c.typed, c.unit);
        EXPECT_FLOAT_EQ(d.distance, c.distance) << c.typed;
        EXPECT_FLOAT_EQ(d.distanceR, c.distanceR) << c.typed;
    }
}

TEST(SetupSpeedMFormTest, EndOfEditing) {
    FieldEdit feet = endFieldEditing("12'5\"", false);
    ASSERT_TRUE(feet.alert);
    EXPECT_EQ(feet.alert->first, "Use decimals");
    EXPECT_EQ(feet.text, "0");
    EXPECT_EQ(endFieldEditing("11,5:13,2", false).text, "11,5;13,2");
    EXPECT_FALSE(endFieldEditing("11.5;13.2", false).text);
    EXPECT_TRUE(endFieldEditing("12,5", true).snapOn);
    EXPECT_FALSE(endFieldEditing("0", true).snapOn);
    EXPECT_FALSE(endFieldEditing("12", false).snapOn);
    EXPECT_EQ(snapSpeedCaptionM(1, false), "Only above speed (km/h)");
    EXPECT_EQ(snapSpeedCaptionM(5, true), "Only above (s)");
    EXPECT_EQ(snapSpeedCaptionM(9, true), "Only above (m/s)");
}

// The help texts tell of this program as it is: no names garbled, no phone parts, no switch that
// is said to be off while it works, no effect promised by a control the meter does not use.
TEST(SetupSpeedMFormTest, HelpTextsSayWhatTheSettingsDo) {
    for (int tag = 1; tag <= 10; ++tag) {
        const std::string m = setupSpeedMInfo(tag)->message;
        for (const char* wrong : {"deactived", "compability", "iPhone", "camera roll", "SpeedM"})
            EXPECT_EQ(m.find(wrong), std::string::npos) << tag << " says " << wrong;
    }
    const struct {
        int tag;
        const char* says;
    } cases[] = {
        {8, "Duroz I does not use it"}, {8, "at 10 with 'Slow object' on"},
        {9, "'Remote Cam'"},            {9, "'Connected'"},
        {7, "a shaking camera"},
    };
    for (const auto& k : cases)
        EXPECT_NE(setupSpeedMInfo(k.tag)->message.find(k.says), std::string::npos) << k.tag << ": " << k.says;
}

}  // namespace
}  // namespace meters
