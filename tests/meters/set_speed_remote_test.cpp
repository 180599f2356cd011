// Divad E's settings record: how it is read back whatever is stored, and how a typed distance
// becomes metres.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "meters/set_speed_remote.h"

namespace meters {
namespace {

// Values go through the settings record in both directions: a store value is read into a
// SetSpeedRemote, a SetSpeedRemote is written to a dictionary, and the form's text is turned into
// metres and merged with the loaded record. A value that is missing or no dictionary gives no
// record at all, while a bad entry inside a dictionary costs just its own field. A distance of 0
// in the struct stands for none, and the dictionary then has no such key. The tests share no
// state.
TEST(SetSpeedRemote, AStrangeRecordReadsAsItsDefaultsKeyByKey) {
    EXPECT_FALSE(readSetSpeedRemote(std::nullopt));
    EXPECT_FALSE(readSetSpeedRemote(store::Value(std::string("mode"))));

    store::Dictionary odd;
    odd["mode"] = store::Value(7);                  // no such role
    odd["distUnit"] = store::Value(-1);
    odd["speedUnit"] = store::Value(5);             // one past the seconds
    odd["distance"] = store::Value(std::numeric_limits<double>::quiet_NaN());
    odd["snapShot"] = store::Value(std::string("yes"));
    const auto s = readSetSpeedRemote(store::Value(odd));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->mode, SpeedRMode::none);
    EXPECT_EQ(s->distUnit, 0);
    EXPECT_EQ(s->speedUnit, 0);
    EXPECT_EQ(s->distance, 0.0f) << "a distance that is not a number is none";
    EXPECT_TRUE(s->snapShot);
    EXPECT_FALSE(s->autoReset) << "missing";

    // The range is open at 0, and 20000 lies beyond its upper end. The dereference relies on a
    // dictionary giving a record even when its single entry is unusable.
    for (double bad : {-20.0, 0.0, 20000.0, std::numeric_limits<double>::infinity()}) {
        store::Dictionary d;
        d["distance"] = store::Value(bad);
        EXPECT_EQ(readSetSpeedRemote(store::Value(d))->distance, 0.0f) << bad;
    }
}

TEST(SetSpeedRemote, TheStoredRecordReadsBackTheSameAndLeavesOutNoDistance) {
    const SetSpeedRemote s{SpeedRMode::speedMeter, 30.5f, 1, 4, true, false};
    const store::Dictionary d = setSpeedRemoteRecord(s);
    // The stored types are part of the format, so a role written as a float would fail here even
    // if it read back equal.
    EXPECT_TRUE(d.at("mode").is<int64_t>());
    EXPECT_TRUE(d.at("distance").is<float>());
    EXPECT_TRUE(d.at("snapShot").is<bool>());
    EXPECT_EQ(readSetSpeedRemote(store::Value(d)), s);

    const store::Dictionary none = setSpeedRemoteRecord(SetSpeedRemote{});
    EXPECT_FALSE(none.contains("distance")) << "no distance is stored as none, not as 0";
    // Six fields less the distance leave five keys.
    EXPECT_EQ(none.size(), 5u);
}

TEST(SetSpeedRemote, ATypedDistanceCountsOnlyWhenItIsAUsableNumber) {
    // Unit 1 counts a foot as 0.305 m, so "100" gives 30.5. The limit of 10000 is inclusive and
    // applies after conversion: 40000 feet are 12200 m and are refused.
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
        // ASSERT leaves the test when one side alone holds a value, so c.metres is not
        // dereferenced empty below.
        ASSERT_EQ(metres.has_value(), c.metres.has_value());
        if (metres) {
            EXPECT_FLOAT_EQ(*metres, *c.metres);
        }
    }
}

TEST(SetSpeedRemote, TheFieldShowsTheStoredDistanceInItsEntryUnit) {
    EXPECT_EQ(remoteDistanceFieldText(30.5f, 1), "100");
    EXPECT_EQ(remoteDistanceFieldText(30.5f, 0), "30.5");
    EXPECT_EQ(remoteDistanceFieldText(12.345678f, 0), "12.34568") << "seven significant digits";
    EXPECT_EQ(remoteDistanceFieldText(0, 0), "");
}

TEST(SetSpeedRemote, AnUntouchedOrRefusedFieldKeepsTheLoadedDistanceToItsLastDigit) {
    const SetSpeedRemote loaded{SpeedRMode::speedMeter, 12.345678f, 0, 1, false, true};
    // The field holds 12.34568 while the record holds 12.345678. Parsing the shown text again
    // would store the rounded number, so the text as first shown is passed along to tell an
    // untouched field from an edited one.
    const std::string shown = remoteDistanceFieldText(loaded.distance, 0);
    SetupSpeedRForm form{loaded, shown};
    EXPECT_EQ(setSpeedRemoteToStore(form, loaded, shown).distance, 12.345678f);
    form.distanceText = "-1";
    EXPECT_EQ(setSpeedRemoteToStore(form, loaded, shown).distance, 12.345678f);
    form.distanceText = "40";
    EXPECT_EQ(setSpeedRemoteToStore(form, loaded, shown).distance, 40.0f);
    // The same text in another unit is another distance.
    form.distanceText = shown;
    // The text equals what was shown, but it now means feet: 12.34568 x 0.305 is about 3.765 m. A
    // comparison of the texts alone would keep the loaded metres.
    form.controls.distUnit = 1;
    EXPECT_FLOAT_EQ(setSpeedRemoteToStore(form, loaded, shown).distance, 12.34568f * 0.305f);
}

TEST(SetSpeedRemote, RowHeightsFollowTheRole) {
    // A pad adds 20 to a visible row, 50 to 70 and 90 to 110. A row that the role hides has height
    // 0 on a pad too.
    const struct {
        SpeedRMode mode;
        bool pad;
        int always, meter, sync;
    } cases[] = {
        {SpeedRMode::none, false, 50, 0, 0},          {SpeedRMode::startSender, false, 50, 0, 0},
        {SpeedRMode::speedMeter, false, 50, 50, 90},  {SpeedRMode::speedMeter, true, 70, 70, 110},
        {SpeedRMode::startSender, true, 70, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode) * 10 + c.pad);
        EXPECT_EQ(setupSpeedRRowHeight(kSetupRowAlways, c.mode, c.pad), c.always);
        EXPECT_EQ(setupSpeedRRowHeight(kSetupRowMeter, c.mode, c.pad), c.meter);
        EXPECT_EQ(setupSpeedRRowHeight(kSetupRowSync, c.mode, c.pad), c.sync);
    }
}

TEST(SetSpeedRemote, InfoTextsByTag) {
    EXPECT_STREQ(setupSpeedRInfo(3)->title, "Distance");
    const std::string snap = setupSpeedRInfo(4)->message;
    EXPECT_EQ(snap.back(), ' ') << "the text ends with a blank";
    // Tags without a text give an empty result, so a caller has to check it before the
    // dereference.
    EXPECT_FALSE(setupSpeedRInfo(0));
    EXPECT_FALSE(setupSpeedRInfo(6));
}

}  // namespace
}  // namespace meters
