// Duroz I's records: its settings, "fovDictM", the speed log and what the screens make of it.
#include <gtest/gtest.h>

#include <memory>

#include "kit/dist_dict.h"
#include "kit/setup_export.h"
#include "meters/measure_dist_m.h"
#include "meters/speed_log.h"
#include "meters/speed_log_export.h"
#include "meters/speed_m_set.h"
#include "platform/store/entry_log.h"
#include "platform/store/user_defaults.h"
#include "platform/text/locale.h"
#include "support/test_env.h"

namespace meters {
namespace {

// Settings and "fovDictM" are written to dictionaries and read back, and log lines are stored,
// given an image name later, and turned into a view, an export or a mail text. A log line is one
// text whose fields are split by semicolons, with the image as an optional eighth. The tests that
// need a store use a fixture that also sets the locale and time zone, which are global; the view
// and export tests work on plain lists of lines. The last test computes a distance from a snapshot
// and builds its record.
TEST(SpeedMSetTest, TheRecordRoundTripsAndOddValuesReadAsTheirDefaults) {
    SpeedMSet set;
    set.direction = 2;
    set.speedIndex = 4;
    set.autoReset = set.voice = set.saveSnap = set.remoteCam = set.slow = true;
    set.voiceSpeed = 0.3f;
    set.snapSpeed = "50";
    set.sensitivity = 0.6f;
    set.fps = 2;
    EXPECT_EQ(readSpeedMSet(store::Value(speedMSetRecord(set))), set);
    EXPECT_EQ(speedMSetRecord(set).size(), 11u);
    EXPECT_EQ(readSpeedMSet(std::nullopt), SpeedMSet{});

    // Texts and numbers both read; indices outside their controls and unusable values do not.
    const store::Dictionary odd{{"direction", 7},        {"speedIndex", "1"}, {"remoteCam", "0"},
                                {"sensitivity", 5}   ,  {"voice", "1"},      {"snapSpeed", 12.5},
                                {"autoReset", store::Array{}}};
    // Each entry is judged alone: direction 7 is outside its control and becomes 0, while the text
    // "1" is a valid index. A sensitivity of 5 gives way to the default, and an array is no switch
    // value, so autoReset stays off.
    const SpeedMSet read = readSpeedMSet(store::Value(odd));
    EXPECT_EQ(read.direction, 0);
    EXPECT_EQ(read.speedIndex, 1);
    EXPECT_FALSE(read.remoteCam);
    EXPECT_FLOAT_EQ(read.sensitivity, 0.8f);
    EXPECT_TRUE(read.voice);
    // The snap speed is held as text; snapThreshold gives it as a number for comparing.
    EXPECT_DOUBLE_EQ(read.snapThreshold(), 12.5);
    EXPECT_FALSE(read.autoReset);
}

TEST(SpeedMSetTest, LeavingSwitchesTheRemoteCameraOffAsText) {
    SpeedMSet on;
    on.remoteCam = true;
    // A record comes back just when there is something to change. Once the switch is off, or with
    // no record stored, the result is empty and nothing needs to be written.
    const auto off = remoteCamSwitchedOff(store::Value(speedMSetRecord(on)));
    ASSERT_TRUE(off);
    EXPECT_EQ(off->at("remoteCam"), store::Value("0"));
    // The text "0" has to read as off. Taking every text that is not empty as true would switch
    // the camera on again.
    EXPECT_FALSE(readSpeedMSet(store::Value(*off)).remoteCam);
    EXPECT_FALSE(remoteCamSwitchedOff(store::Value(*off)));
    EXPECT_FALSE(remoteCamSwitchedOff(std::nullopt));
}

TEST(SpeedMSetTest, FovDictMNeedsBothFiniteAndAboveZero) {
    EXPECT_EQ(readFovDictM(store::Value(fovDictMRecord({1.2f, 2}))), (FovDictM{1.2f, 2}));
    // One usable number is not enough: zoom is missing here and fov is 0 in the next line, and
    // neither gives a record.
    EXPECT_FALSE(readFovDictM(store::Value(store::Dictionary{{"fov", 1.2}})));
    EXPECT_FALSE(readFovDictM(store::Value(store::Dictionary{{"fov", 0}, {"zoom", 1}})));
}

// GoogleTest builds a new fixture object for each test, so every test gets its own store. The
// locale and zone must be set before a line is made, since its date and hour are formatted from
// them.
class SpeedLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        text::setCurrentLocale("en_US");
        text::setCurrentTimeZone("UTC");
        defaults = std::make_unique<store::UserDefaults>(testenv::freshDir("speedlog") / "defaults.json");
    }
    std::unique_ptr<store::UserDefaults> defaults;
};

TEST_F(SpeedLogTest, ALineIsLoggedAndItsImageNamedOnItsOwnLine) {
    const double now = 1797552000;  // 18 Dec 2026 00:00 UTC
    const SpeedLogLine first = makeSpeedLogLine(now, "12.5", "km/h", 10, true, 0.04);
    // The space before AM is a narrow no-break space, U+202F, so an ordinary space would not
    // match. The speed goes in as the text it was given, the distance gets one decimal, true
    // becomes Left and the error 0.04 rounds to 0.0.
    EXPECT_EQ(speedLogText(first), "Dec 18, 2026;12:00:00\u202fAM;12.5;km/h;10.0;Left;0.0");
    const SpeedLogLine second = makeSpeedLogLine(now + 60, "13.0", "km/h", 10, false, 0.1);
    appendSpeedLog(*defaults, first);
    appendSpeedLog(*defaults, second);
    // The album answers for the first measurement after the second was logged.
    bool named = false;
    // The line is found by its content and not by its place, so the name must not end up on the
    // newer last line.
    nameSpeedLogImage(*defaults, first, "IMG_0001.jpg", [&](bool ok) { named = ok; });
    const auto lines = loadSpeedLog(*defaults);
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->size(), 2u);
    EXPECT_TRUE(named);
    // The image is added as an eighth field, while the other line keeps its seven.
    EXPECT_EQ(speedLogFields((*lines)[0]).back(), "IMG_0001.jpg");
    EXPECT_EQ(speedLogFields((*lines)[1]).size(), 7u);

    clearSpeedLog(*defaults);
    // Clearing leaves an empty log rather than a missing one, so the dereference holds.
    EXPECT_EQ(loadSpeedLog(*defaults)->size(), 0u);
    // It starts as true so that the false expected below can come just from the callback.
    bool late = true;
    nameSpeedLogImage(*defaults, second, "IMG_0002.jpg", [&](bool ok) { late = ok; });
    // Flushing finishes pending work on the log, so the callback has answered before late is
    // checked. An image that arrives after clearing must not bring its line back.
    speedLog(*defaults).flush();
    EXPECT_FALSE(late);
    EXPECT_EQ(loadSpeedLog(*defaults)->size(), 0u);
}

TEST_F(SpeedLogTest, ALogWithAnElementThatIsNoTextIsNotRead) {
    // The number goes straight into the underlying log, past the functions that write lines as
    // text.
    speedLog(*defaults).append(store::Value(12));
    EXPECT_FALSE(loadSpeedLog(*defaults));
}

// The lines differ on purpose of the tests below: with an image, without one, cut off after the
// unit, and with decimal commas. Each date holds a comma, which needs quoting once the comma is
// the separator.
const std::vector<std::string> kLog = {
    "Dec 17, 2026;9:00:00 AM;12.5;km/h;10.0;Right;1.2;IMG_1.jpg",
    "Dec 18, 2026;8:00:00 AM;9.75;km/h;10.0;Left;0.4",
    "Dec 18, 2026;8:05:00 AM;101;km/h",
    "Dec 18, 2026;9:00:00 AM;12,5;m/s;11,0;Right;0,3",
};

TEST(SpeedLogExportTest, TheExportFollowsTheFormatAndTheScreen) {
    struct Case {
        const char* name;
        kit::SetupExport format;
        LogExporter exporter;
        std::string text;
    };
    const std::string header = "Date,Hour,Speed,Unit,Distance,Direction,Error,Image";
    // The exporters differ on two lines. resultsM leaves out the short one and turns "12,5" into
    // 12.5; resultsSpeedM keeps the short one with an empty fifth field and leaves the comma, so
    // that figure has to be quoted. With tabs as separator the dates need no quotes, and the
    // quotes around the figures come from the chosen format.
    const Case cases[] = {
        {"plain, resultsM", {0, 0, 0, 0}, LogExporter::resultsM,
         header + "\n\"Dec 17, 2026\",9:00:00 AM,12.5,km/h,10.0,Right,1.2,IMG_1.jpg"
                  "\n\"Dec 18, 2026\",8:00:00 AM,9.75,km/h,10.0,Left,0.4"
                  "\n\"Dec 18, 2026\",9:00:00 AM,12.5,m/s,11.0,Right,0.3"},
        {"plain, ResultsSpeedM", {0, 0, 0, 0}, LogExporter::resultsSpeedM,
         header + "\n\"Dec 17, 2026\",9:00:00 AM,12.5,km/h,10.0,Right,1.2,IMG_1.jpg"
                  "\n\"Dec 18, 2026\",8:00:00 AM,9.75,km/h,10.0,Left,0.4"
                  "\n\"Dec 18, 2026\",8:05:00 AM,101,km/h,"
                  "\n\"Dec 18, 2026\",9:00:00 AM,\"12,5\",m/s,\"11,0\",Right,\"0,3\""},
        {"tabs, quotes, commas", {1, 2, 1, 1}, LogExporter::resultsM,
         "Date\tHour\tSpeed\tUnit\tDistance\tDirection\tError\tImage"
         "\nDec 17, 2026\t9:00:00 AM\t\"12,5\"\tkm/h\t\"10,0\"\tRight\t\"1,2\"\tIMG_1.jpg"
         "\nDec 18, 2026\t8:00:00 AM\t\"9,75\"\tkm/h\t\"10,0\"\tLeft\t\"0,4\""
         "\nDec 18, 2026\t9:00:00 AM\t\"12,5\"\tm/s\t\"11,0\"\tRight\t\"0,3\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The format passes through its stored record, as a screen would load it. The record
        // outweighs the locale flag: the third case gets decimal commas although the flag is
        // false.
        const kit::CsvFormat f = speedLogFormat(store::Value(kit::setupExportRecord(c.format)), false);
        EXPECT_EQ(speedLogCsv(kLog, f, c.exporter), c.text);
    }
    // No record: the locale's marks; nothing logged: the header alone.
    const kit::CsvFormat comma = speedLogFormat(std::nullopt, true);
    EXPECT_EQ(comma.separator, ";");
    EXPECT_EQ(comma.decimal, ",");
    EXPECT_EQ(speedLogCsv({}, comma, LogExporter::resultsSpeedM), "Date;Hour;Speed;Unit;Distance;Direction;Error;Image");
}

TEST(SpeedLogExportTest, TheLogViewGroupsByDayNewestFirst) {
    // Four fields are enough for the view, so the line that resultsM leaves out appears here. With
    // the flag false "12,5" stays as written; with true, a point becomes a comma.
    EXPECT_EQ(speedLogView(kLog, false),
              "\n\nDec 18, 2026\n9:00:00 AM - 12,5 m/s\n8:05:00 AM - 101 km/h\n8:00:00 AM - 9.75 km/h"
              "\n\nDec 17, 2026\n9:00:00 AM - 12.5 km/h");
    EXPECT_EQ(speedLogView({"Dec 18, 2026;8:00:00 AM;9.75;km/h"}, true), "\n\nDec 18, 2026\n8:00:00 AM - 9,75 km/h");
}

TEST(SpeedLogExportTest, TheMailedTextUsesTheLocalesSeparator) {
    const std::vector<std::string> log = {"Dec 18, 2026;8:00:00 AM;9.75;km/h;10.0;Left;0.4"};
    // The mail text does not quote, so the comma inside the date is dropped to keep it in one
    // column. With semicolons the line goes out unchanged.
    EXPECT_EQ(speedLogMailText(log, false),
              "Date,Hour,Speed,Unit,Distance,Direction,Error,Image\nDec 18 2026,8:00:00 AM,9.75,km/h,10.0,Left,0.4");
    EXPECT_EQ(speedLogMailText(log, true), "Date;Hour;Speed;Unit;Distance;Direction;Error;Image\n" + log[0]);
}

TEST(SpeedLogExportTest, ADateWithSlashesMakesOneFileName) {
    EXPECT_EQ(dateFileName("Quorvex_", "12/18/26", ".csv"), "Quorvex_12-18-26.csv");
    EXPECT_EQ(dateFileName("Quorvex_", "18.12.26", ".txt"), "Quorvex_18.12.26.txt");
    // The short en_US date has slashes, so the names made below do exercise the replacement. This
    // test has no fixture and sets the locale itself.
    text::setCurrentLocale("en_US");
    const std::string name = resultsMExportName(1797552000, ".csv");
    EXPECT_EQ(name.find('/'), std::string::npos) << name;
    EXPECT_EQ(mailAttachmentName(1797552000).find('/'), std::string::npos);
}

TEST(MeasureDistMTest, OnlyAFiniteDistanceAboveZeroIsStored) {
    // A 1280 pixel snapshot shown 640 points wide, fov 1.2, zoom 1, a size of 1.8 and a caliper of 104.
    const auto d = snapshotDistance({1.2f, 1}, 1.8, 0.5, 1280, 104);
    ASSERT_TRUE(d);
    // The jaws take 4 of the caliper's 104 points, which leaves 100. The snapshot is 1280 x 0.5 =
    // 640 points wide, so the distance is 1.8 x 640 / (100 x 1.2) = 9.6.
    EXPECT_NEAR(*d, 9.6, 1e-5);
    // A caliper of 4 leaves a gap of 0, which would be a division by zero.
    EXPECT_FALSE(snapshotDistance({1.2f, 1}, 1.8, 0.5, 1280, 4));    // no wider than the jaws
    EXPECT_FALSE(snapshotDistance({1.2f, 1}, 1.8, 0.5, 0, 104));     // no snapshot
    EXPECT_FALSE(snapshotDistance({0, 0}, 1.8, 0.5, 1280, 104));     // no "fovDictM"
    EXPECT_FALSE(measureDistMRecord(std::nullopt, std::nullopt));
    EXPECT_FALSE(measureDistMRecord(0.0, std::nullopt));
    EXPECT_FALSE(measureDistMRecord(std::nan(""), std::nullopt));
    // The earlier record hands on its unit, feet at 0.305, but not its distance of 20. The new 9.6
    // is stored without conversion; with no earlier record the unit is 1.
    const auto feet = measureDistMRecord(9.6, store::Value(kit::distDictNumber(20, 0, 1)));
    ASSERT_TRUE(feet);
    EXPECT_FLOAT_EQ(feet->at("unit").toFloat(), 0.305f);
    EXPECT_FLOAT_EQ(feet->at("distance").toFloat(), 9.6f);
    EXPECT_FLOAT_EQ(measureDistMRecord(9.6, std::nullopt)->at("unit").toFloat(), 1.0f);
}

}  // namespace
}  // namespace meters
