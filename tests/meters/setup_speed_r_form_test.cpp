// What Divad E's settings screen stores: a typed distance in metres only when it is usable, an
// untouched field's distance as loaded, no distance rather than 0; its rows and help texts.
#include <gtest/gtest.h>


#include "meters/setup_speed_r_form.h"

namespace meters {
namespace {

// A distance is followed from the settings screen's text field to the stored record: typed text
// becomes metres, settingsToStore chooses between the typed and the loaded distance, and
// setupSpeedRRecord writes the result. In the settings a distance of 0 stands for none. Row
// heights depend on the row, the role and the pad flag, and help texts on their tag, with no state
// kept between calls.
TEST(SetupSpeedRForm, TheStoredRecordReadsBackTheSameAndLeavesOutNoDistance) {
    const SpeedRSettings s{TimingMode::diravErovi, 30.5f, 1, 4, true, false};
    // The writer and the reader are separate functions that must agree on keys and types; a key
    // renamed in one of them would come back as a default and break this equality.
    EXPECT_EQ(readSetSpeedRemote(store::Value(setupSpeedRRecord(s))), s);
    const store::Dictionary none = setupSpeedRRecord(SpeedRSettings{});
    EXPECT_FALSE(none.contains(kDistanceKey)) << "no distance is stored as none, not as 0";
    EXPECT_EQ(none.size(), 5u);
}

TEST(SetupSpeedRForm, ATypedDistanceCountsOnlyWhenItIsAUsableNumber) {
    // Blanks around the number and either decimal mark are accepted, but a trailing unit as in "12
    // m" refuses the whole text. 10000 m is the last accepted value, checked after feet are
    // converted.
    const struct {
        const char* typed;
        int unit;
        std::optional<float> metres;
    } cases[] = {
        {"30,5", 0, 30.5f},  {"30.5", 0, 30.5f},    {" 25 ", 0, 25.0f},   {"100", 1, 30.5f},
        {"", 0, std::nullopt}, {"0", 0, std::nullopt}, {"-3", 0, std::nullopt}, {"12 m", 0, std::nullopt},
        {"nan", 0, std::nullopt}, {"inf", 0, std::nullopt}, {"1e9", 0, std::nullopt},
        {"10000", 0, 10000.0f}, {"10001", 0, std::nullopt}, {"40000", 1, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const auto metres = typedRemoteDistance(c.typed, c.unit);
        // Both sides must be set or both empty before either is dereferenced.
        ASSERT_EQ(metres.has_value(), c.metres.has_value());
        if (metres) {
            EXPECT_FLOAT_EQ(*metres, *c.metres);
        }
    }
}

TEST(SetupSpeedRForm, TheFieldShowsTheStoredDistanceInItsEntryUnit) {
    // 30.5 m / 0.305 = 100 feet, shown without decimals.
    EXPECT_EQ(remoteDistanceFieldText(30.5f, 1), "100");
    EXPECT_EQ(remoteDistanceFieldText(30.5f, 0), "30.5");
    EXPECT_EQ(remoteDistanceFieldText(12.345678f, 0), "12.34568") << "seven significant digits";
    EXPECT_EQ(remoteDistanceFieldText(0, 0), "");
}

TEST(SetupSpeedRForm, AnUntouchedOrRefusedFieldKeepsTheLoadedDistanceToItsLastDigit) {
    const SpeedRSettings loaded{TimingMode::diravErovi, 12.345678f, 0, 1, false, true};
    // This text is rounded to 12.34568, so it serves as a mark for "not edited" and not as the
    // source of the distance.
    const std::string shown = remoteDistanceFieldText(loaded.distance, 0);
    SetupSpeedRForm form{loaded, shown};
    EXPECT_EQ(settingsToStore(form, loaded, shown).distance, 12.345678f);
    // A refused entry falls back to the loaded distance; it does not clear it to 0.
    form.distanceText = "-1";
    EXPECT_EQ(settingsToStore(form, loaded, shown).distance, 12.345678f);
    form.distanceText = "40";
    EXPECT_EQ(settingsToStore(form, loaded, shown).distance, 40.0f);
    // The same text in another unit is another distance.
    form.distanceText = shown;
    // A changed unit alone makes the field count as edited, giving about 3.765 m instead of the
    // loaded 12.345678 m.
    form.controls.distUnit = 1;
    EXPECT_FLOAT_EQ(settingsToStore(form, loaded, shown).distance, 12.34568f * 0.305f);
}

TEST(SetupSpeedRForm, RowHeightsFollowTheRole) {
    // The meter and sync rows collapse to 0 unless the role is diravErovi. Visible rows are 20
    // higher on a pad.
    const struct {
        TimingMode mode;
        bool pad;
        int always, meter, sync;
    } cases[] = {
        {TimingMode::none, false, 50, 0, 0},          {TimingMode::startSender, false, 50, 0, 0},
        {TimingMode::diravErovi, false, 50, 50, 90},  {TimingMode::diravErovi, true, 70, 70, 110},
        {TimingMode::startSender, true, 70, 0, 0},
    };
    for (const auto& c : cases) {
        // The trace puts both inputs in one number: the role's value times ten, plus 1 for a pad.
        SCOPED_TRACE(static_cast<int>(c.mode) * 10 + c.pad);
        EXPECT_EQ(setupSpeedRRowHeight(kSetupRowAlways, c.mode, c.pad), c.always);
        EXPECT_EQ(setupSpeedRRowHeight(kSetupRowMeter, c.mode, c.pad), c.meter);
        EXPECT_EQ(setupSpeedRRowHeight(kSetupRowSync, c.mode, c.pad), c.sync);
    }
}

TEST(SetupSpeedRForm, InfoTextsByTag) {
    EXPECT_STREQ(setupSpeedRInfo(3)->title, "Distance");
    const std::string snap = setupSpeedRInfo(4)->message;
    EXPECT_EQ(snap.back(), ' ') << "the text ends with a blank";
    EXPECT_FALSE(setupSpeedRInfo(0));
    EXPECT_FALSE(setupSpeedRInfo(6));
}

TEST(SetupSpeedRForm, TheRolesHavePlainNames) {
    const std::string mode = setupSpeedRInfo(1)->message;
    EXPECT_NE(mode.find("'Start Sender' and the other to be the 'Finish Timer'"), std::string::npos) << mode;
    // Tags 1 to 5 each need a text, as the result is dereferenced without a check.
    for (int tag = 1; tag <= 5; ++tag)
        for (const char* wrong : {"Ieter", "camera roll"})
            EXPECT_EQ(std::string(setupSpeedRInfo(tag)->message).find(wrong), std::string::npos) << tag << wrong;
}

}  // namespace
}  // namespace meters
