// The Live Speed settings record and the shared distance record.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "kit/dist_dict.h"
#include "live/live_set.h"
#include "platform/store/user_defaults.h"
#include "platform/text/plain_number.h"
#include "support/test_env.h"

namespace {

using live::LiveSet;
using store::Dictionary;
using store::Value;

std::vector<uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

const char* kFullRecord =
    R"({"speedBtn":1,"speedUnit":"km/h","unitCorr":3.6,"objectType":1,"autoReset":true,"voice":true,)"
    R"("voiceSpeed":0.6,"snapShot":true,"snapSpeed":20,"cameraLens":2,"sensitivity":0.7,"flicker":1})";

TEST(LiveSetTest, EncodesAndDecodesEveryMember) {
    LiveSet s;
    s.speedBtn = 2;
    s.speedUnit = "mph";
    s.unitCorr = 2.237;
    s.objectType = 2;
    s.autoReset = true;
    s.voice = true;
    s.voiceSpeed = 0.25f;
    s.snapShot = true;
    s.snapSpeed = 12.5;
    s.cameraLens = 0;
    s.sensitivity = 0.65f;
    s.flicker = 2;
    auto back = live::decodeLiveSet(live::encodeLiveSet(s));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, s);

    auto full = live::decodeLiveSet(bytes(kFullRecord));
    ASSERT_TRUE(full);
    EXPECT_EQ(full->speedUnit, "km/h");
    EXPECT_EQ(full->snapSpeed, 20);  // a JSON integer is a number too
    EXPECT_EQ(full->flicker, 1);
}

TEST(LiveSetTest, ARecordThatIsNotCompleteOrOfTheRightTypesIsIgnored) {
    std::string full = kFullRecord;
    // Edits a copy of the full record at the first match only. A pattern that is not found makes
    // std::string::replace throw, so a stale case fails instead of silently testing the unedited
    // record.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string s = full;
        s.replace(s.find(from), from.size(), to);
        return s;
    };
    const std::string cases[] = {
        "",
        "not json",
        "[1,2]",
        replaced(R"(,"flicker":1)", ""),                  // a member missing
        replaced(R"("speedBtn":1)", R"("speedBtn":"1")"),  // integer stored as text
        replaced(R"("speedBtn":1)", R"("speedBtn":1.5)"),  // integer stored as a fraction
        replaced(R"("voice":true)", R"("voice":1)"),       // boolean stored as number
        replaced(R"("unitCorr":3.6)", R"("unitCorr":"3.6")"),
        replaced(R"("speedUnit":"km/h")", R"("speedUnit":null)"),
    };
    // One member missing or of the wrong type rejects the whole record; nothing is repaired here,
    // unlike a number that is merely out of range.
    for (const auto& c : cases) EXPECT_FALSE(live::decodeLiveSet(bytes(c))) << c;

    // The first brace is the one that opens the object, so the unknown array member lands in front
    // of speedBtn.
    auto extra = live::decodeLiveSet(bytes(replaced("{", R"({"later":[1],)")));
    EXPECT_TRUE(extra) << "members not listed are ignored";
}

// A member of the right type but out of range costs only itself, with one exception: speedBtn,
// speedUnit and unitCorr fall back together. With speedBtn 7 the stored "km/h" and 3.6 are dropped
// as well, giving 0, "m/s" and 1.0, so the unit shown and its factor cannot disagree. A snapSpeed
// of -1 is not out of range and stays as stored.
TEST(LiveSetTest, MembersOutOfRangeTakeTheirDefaults) {
    const LiveSet d;
    struct Case {
        std::string from, to;
        std::function<bool(const LiveSet&)> check;
    } cases[] = {
        {R"("objectType":1)", R"("objectType":5)", [](auto& s) { return s.objectType == 0; }},
        {R"("objectType":1)", R"("objectType":-1)", [](auto& s) { return s.objectType == 0; }},
        {R"("speedBtn":1)", R"("speedBtn":7)",
         [&](auto& s) { return s.speedBtn == 0 && s.speedUnit == "m/s" && s.unitCorr == 1.0; }},
        {R"("unitCorr":3.6)", R"("unitCorr":-3.6)",
         [&](auto& s) { return s.speedBtn == 0 && s.speedUnit == "m/s" && s.unitCorr == 1.0; }},
        {R"("cameraLens":2)", R"("cameraLens":9)", [](auto& s) { return s.cameraLens == 1; }},
        {R"("flicker":1)", R"("flicker":3)", [](auto& s) { return s.flicker == 0; }},
        {R"("sensitivity":0.7)", R"("sensitivity":1e300)", [](auto& s) { return s.sensitivity == 0.8f; }},
        {R"("sensitivity":0.7)", R"("sensitivity":-0.1)", [](auto& s) { return s.sensitivity == 0.8f; }},
        {R"("voiceSpeed":0.6)", R"("voiceSpeed":4)", [](auto& s) { return s.voiceSpeed == 0.5f; }},
        {R"("snapSpeed":20)", R"("snapSpeed":-1)", [](auto& s) { return s.snapSpeed == -1; }},
        {R"("speedBtn":1)", R"("speedBtn":9223372036854775807)", [](auto& s) { return s.speedBtn == 0; }},
    };
    for (const auto& c : cases) {
        std::string s = kFullRecord;
        s.replace(s.find(c.from), c.from.size(), c.to);
        auto decoded = live::decodeLiveSet(bytes(s));
        ASSERT_TRUE(decoded) << s;
        EXPECT_TRUE(c.check(*decoded)) << s;
        EXPECT_TRUE(decoded->voice) << "the other members stay as stored";
    }
}

TEST(LiveSetTest, StoredUnderItsKey) {
    store::UserDefaults defaults(testenv::freshDir("liveset") / "defaults.json");
    LiveSet mine;
    mine.objectType = 2;
    // An absent key and a value of the wrong kind both answer false and leave the caller's
    // settings alone, which is why objectType is still 2 afterwards.
    EXPECT_FALSE(live::readLiveSet(defaults, mine));
    defaults.set("setupLiveSpeed", Value("not bytes"));
    EXPECT_FALSE(live::readLiveSet(defaults, mine));
    EXPECT_EQ(mine.objectType, 2);

    LiveSet saved;
    saved.flicker = 2;
    live::writeLiveSet(defaults, saved);
    // A second store opened on the same file shows that the settings reached the disk and not just
    // the first store's memory.
    store::UserDefaults reopened(defaults.file());
    EXPECT_TRUE(live::readLiveSet(reopened, mine));
    EXPECT_EQ(mine, saved);
}

// ---- distDict ----

Value textRecord(const std::string& d, const std::string& dr, const std::string& unit) {
    // The text layout: all three values are strings, the unit too. Text "1" means feet, and other
    // texts, such as "0" or "2", mean metres.
    return Value(Dictionary{{"distance", Value(d)}, {"distanceR", Value(dr)}, {"unit", Value(unit)}});
}

// Each record goes through both readers. The live one wants the whole text to be a number, so
// "12.5 m" and "12,5" give 0; the leading one takes the number the text starts with, 12.5 and 12.
// A foot counts as 0.305 m: 12.5 ft is 3.8125 m. In the number layout the unit is the factor
// itself, so a numeric 1 means metres while the text "1" means feet.
TEST(DistDictTest, BothLayoutsReadTheSameWayOnEitherSide) {
    struct Case {
        const char* name;
        Value record;
        double liveMetres;     // Live Speed's distance in metres
        double leadingMetres;  // the other modes' distance x factor
        bool feet;
    } cases[] = {
        {"text metres", textRecord("12.5", "0.0", "0"), 12.5, 12.5, false},
        {"text feet", textRecord("12.5", "0.0", "1"), 3.8125, 3.8125, true},
        {"text, other unit text", textRecord("12.5", "0.0", "2"), 12.5, 12.5, false},
        {"number feet", Value(kit::distDictNumber(12.5f, 0, 1)), 3.8125, 3.8125, true},
        {"number metres", Value(kit::distDictNumber(12.5f, 0, 0)), 12.5, 12.5, false},
        {"text with a trailing unit", textRecord("12.5 m", "0.0", "0"), 0, 12.5, false},
        {"empty text", textRecord("", "0.0", "0"), 0, 0, false},
        {"comma", textRecord("12,5", "0.0", "0"), 0, 12, false},
        {"not finite", textRecord("inf", "0.0", "0"), 0, 0, false},
        {"nan", textRecord("nan", "0.0", "0"), 0, 0, false},
        {"overflow", textRecord("1e400", "0.0", "0"), 0, std::numeric_limits<double>::max(), false},
        {"exponent", textRecord("1.25e1", "0.0", "0"), 12.5, 12.5, false},
        {"integer number layout", Value(Dictionary{{"distance", Value(0)}, {"distanceR", Value(0)}, {"unit", Value(1)}}),
         0, 0, false},
        {"map-pin double", Value(Dictionary{{"distance", Value(40.25)}, {"distanceR", Value(0)}, {"unit", Value(1.0)}}),
         40.25, 40.25, false},
    };
    for (const auto& c : cases) {
        // The distance starts at 1 so that an expected 0 proves the reader wrote it, not that it
        // left the variable alone.
        double distance = 1.0, distanceR = 0;
        kit::applyDistDictLive(c.record, distance, distanceR);
        EXPECT_NEAR(distance, c.liveMetres, 1e-6) << c.name;
        auto other = kit::readDistDictLeading(c.record);
        ASSERT_TRUE(other) << c.name;
        // This reader returns the distance in its stored unit with the factor beside it, so the
        // two are multiplied before comparing. The tolerance also absorbs the rounding of the
        // float factor in the number layout.
        EXPECT_NEAR(*other->distance * other->metresPerUnit, c.leadingMetres, 1e-6) << c.name;
        EXPECT_EQ(other->feet, c.feet) << c.name;
        EXPECT_EQ(kit::distDictUnitIndex(c.record), c.feet ? 1 : 0) << c.name;
    }
}

TEST(DistDictTest, NoRecordAndMissingKeysFollowEachSidesRule) {
    const std::optional<Value> none;
    // A stored value that is not a dictionary is treated like no record at all: the live reader
    // changes nothing and the leading reader returns nothing.
    const std::optional<Value> notADictionary = Value("12.5");
    for (const auto& stored : {none, notADictionary}) {
        double distance = 7, distanceR = 3;
        kit::applyDistDictLive(stored, distance, distanceR);
        EXPECT_EQ(distance, 7);
        EXPECT_EQ(distanceR, 3);
        EXPECT_FALSE(kit::readDistDictLeading(stored));
    }

    // Live Speed keeps the value it has for a missing key, already in metres: a feet record
    // must not shrink it again at every reading.
    Value feetNoRight(Dictionary{{"distance", Value("10")}, {"unit", Value("1")}});
    double distance = 1, distanceR = 2;
    // 10 ft gives 10 x 0.305 = 3.05 m on each pass, because the result is assigned from the
    // record. The right distance has no key and stays 2; scaling it each time would leave about
    // 0.057 after three passes.
    for (int i = 0; i < 3; ++i) kit::applyDistDictLive(feetNoRight, distance, distanceR);
    EXPECT_NEAR(distance, 3.05, 1e-9);
    EXPECT_EQ(distanceR, 2);

    auto other = kit::readDistDictLeading(feetNoRight);
    EXPECT_EQ(*other->distanceR, 0) << "the other modes read a missing key as 0";
}

TEST(DistDictTest, RightDistanceIsReadAlongside) {
    Value r = textRecord("10", "8", "0");
    double distance = 0, distanceR = 0;
    kit::applyDistDictLive(r, distance, distanceR);
    EXPECT_EQ(distance, 10);
    EXPECT_EQ(distanceR, 8);
}

// For the live reader 0 stands for no distance. A key that is present but unusable overwrites the
// old value with 0, whereas a missing key keeps it. The limit of 10 km applies after conversion to
// metres: 32809 ft x 0.305 is about 10006.7 m and is refused.
TEST(DistDictTest, LiveSpeedReadsAnUnusableDistanceAsNone) {
    const float kNaNf = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* name;
        Value record;
    } cases[] = {
        {"0", textRecord("0", "0", "0")},
        {"negative", textRecord("-5", "-5", "0")},
        {"not a number", textRecord("abc", "abc", "0")},
        {"a million metres", textRecord("1000000", "1000000", "0")},
        {"just above 10 km", textRecord("10000.5", "10000.5", "0")},
        {"32809 ft", textRecord("32809", "32809", "1")},
        {"nan", textRecord("nan", "nan", "0")},
        {"number layout, not finite", Value(kit::distDictNumber(kNaNf, std::numeric_limits<float>::infinity(), 0))},
        {"number layout, above 10 km", Value(kit::distDictNumber(2e4f, -3, 0))},
        {"number layout feet, above 10 km", Value(kit::distDictNumber(40000, 40000, 1))},
    };
    for (const auto& c : cases) {
        // Starting values other than 0 show that an old distance does not survive an unusable
        // record.
        double distance = 7, distanceR = 3;
        kit::applyDistDictLive(c.record, distance, distanceR);
        EXPECT_EQ(distance, 0) << c.name;
        EXPECT_EQ(distanceR, 0) << c.name;
    }
    // The limits themselves are distances.
    double distance = 0, distanceR = 0;
    // Each side is judged on its own: 10000 m is still accepted on the left while 32786 m on the
    // right becomes 0.
    kit::applyDistDictLive(textRecord("10000", "32786", "0"), distance, distanceR);
    EXPECT_EQ(distance, 10000);
    EXPECT_EQ(distanceR, 0);
    // The same 32786 read as feet is about 9999.7 m and passes; it is the largest whole number of
    // feet that does.
    kit::applyDistDictLive(textRecord("32786", "10", "1"), distance, distanceR);
    EXPECT_NEAR(distance, 32786 * 0.305, 1e-6);
    EXPECT_NEAR(distanceR, 3.05, 1e-9);
}

TEST(DistDictTest, WritersKeepTheirLayouts) {
    // The text writer turns a decimal comma into a point and fills in empty fields differently per
    // side: "0.0" on the right here, "10.0" for the distance below.
    Dictionary t = kit::distDictText("12,5", "", 1);
    EXPECT_EQ(*t["distance"].get<std::string>(), "12.5");
    EXPECT_EQ(*t["distanceR"].get<std::string>(), "0.0");
    EXPECT_EQ(*t["unit"].get<std::string>(), "1");
    EXPECT_EQ(*kit::distDictText("", "3", 0)["distance"].get<std::string>(), "10.0");

    Dictionary n = kit::distDictNumber(12.5f, 0, 1);
    ASSERT_TRUE(n["unit"].is<float>());
    // The number writer stores the factor from feet to metres, not the index 1 it was given. The
    // comparison is exact, so the expected value is built by the same float subtraction; 0.305f
    // could differ in its last bit.
    EXPECT_EQ(*n["unit"].get<float>(), 1.0f - 0.695f);
    EXPECT_EQ(*n["distance"].get<float>(), 12.5f);

    // The settings screen shows a number-layout distance as the distance tools show it.
    const std::pair<Value, const char*> cases[] = {
        {Value(20.002493f), "20.0"}, {Value(12.5f), "12.5"}, {Value(0.1f), "0.1"},  {Value(3.3333333f), "3.3"},
        {Value(99.84f), "99.8"},     {Value(99.94f), "100"}, {Value(152.4), "152"}, {Value(int64_t{40}), "40.0"},
    };
    // Small distances get one decimal and larger ones none. 99.94 must show as "100", not "99.9",
    // so the switch happens just below 100.
    for (const auto& [number, shown] : cases) {
        std::optional<Value> stored = Value(Dictionary{{"distance", number}, {"distanceR", Value(0.0f)}, {"unit", Value(1.0f)}});
        EXPECT_EQ(kit::distDictFieldText(stored, "distance"), shown);
    }
    // A text-layout distance is shown exactly as stored, even one that the live reader would
    // refuse.
    std::optional<Value> textStored = textRecord("12.5 m", "0", "0");
    EXPECT_EQ(kit::distDictFieldText(textStored, "distance"), "12.5 m");
}

}  // namespace
