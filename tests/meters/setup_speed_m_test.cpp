// Duroz I's settings record, its settings form and the speed log's view and exports.
#include <gtest/gtest.h>

#include <cmath>

#include "kit/setup_export.h"
#include "meters/setup_speed_m.h"
#include "meters/setup_speed_m_form.h"
#include "meters/speed_log_export.h"
#include "platform/text/locale.h"

namespace meters {
namespace {

// Stored settings, typed distances and speed log lines are turned into what the screens show and
// export, and the settings are also written back. The current locale is global state that the
// distance field's text depends on, so the test of that text sets it through a scope object. The
// log functions take the decimal mark as a flag or a format instead. A log line is one text split
// by semicolons: date, hour, speed and unit, then distance, direction, error and image where
// present.
class LocaleScope {
public:
    explicit LocaleScope(const char* id) { text::setCurrentLocale(id); }
    // This runs at the end of the scope, also when an ASSERT leaves the test early, so the locale
    // chosen above does not stay set for the next test.
    ~LocaleScope() { text::setCurrentLocale(""); }
};

TEST(SetupSpeedMTest, MissingRecordReadsTheMeterDefaults) {
    const SetupSpeedM s = readSetupSpeedM(std::nullopt);
    EXPECT_EQ(s, SetupSpeedM{});
    EXPECT_EQ(s.snapSpeed, "0");
    EXPECT_FLOAT_EQ(s.sensitivity, 0.8f);
    EXPECT_EQ(s.fps, 1);
    // Reading gives defaults for a missing record, so its result cannot tell whether one was
    // stored. That needs this separate check, and a bare text does not count as a record.
    EXPECT_FALSE(hasSetupSpeedM(store::Value("x")));
}

TEST(SetupSpeedMTest, RecordRoundTripsWithItsStoredTypes) {
    SetupSpeedM s;
    s.direction = 2;
    s.speedIndex = 5;
    s.autoReset = s.voice = s.saveSnap = s.remoteCam = s.slow = true;
    s.voiceSpeed = 0.3f;
    s.snapSpeed = "12,5";
    // Here and in fps the values differ from the defaults 0.8 and 1, so a key lost on the way
    // would show as a default in the final comparison.
    s.sensitivity = 0.65f;
    s.fps = 2;
    const store::Dictionary record = setupSpeedMRecord(s);
    // One key for each of the eleven fields set above.
    EXPECT_EQ(record.size(), 11u);
    EXPECT_TRUE(record.at("direction").is<int64_t>());
    EXPECT_TRUE(record.at("autoReset").is<bool>());
    EXPECT_TRUE(record.at("voiceSpeed").is<float>());
    // The snap speed stays text, so "12,5" keeps the comma as it was typed.
    EXPECT_TRUE(record.at("snapSpeed").is<std::string>());
    EXPECT_EQ(readSetupSpeedM(store::Value(record)), s);
}

TEST(SetupSpeedMTest, ForeignValuesReadSafely) {
    // Duroz I writes "remoteCam" back as the text "0"; indices out of range select the first
    // segment, so no unit table is read outside its end.
    const store::Dictionary record{{"remoteCam", "0"}, {"slow", "1"},        {"speedIndex", 9},
                                   {"direction", -1},  {"sensitivity", NAN}, {"snapSpeed", 50}};
    const SetupSpeedM s = readSetupSpeedM(store::Value(record));
    EXPECT_FALSE(s.remoteCam);
    EXPECT_TRUE(s.slow);
    EXPECT_EQ(s.speedIndex, 0);
    EXPECT_EQ(s.direction, 0);
    // NaN is no usable sensitivity, so the default takes its place. The number stored under
    // "snapSpeed" becomes the text "50", the type that field holds.
    EXPECT_FLOAT_EQ(s.sensitivity, 0.8f);
    EXPECT_EQ(s.snapSpeed, "50");
    EXPECT_STREQ(speedUnitM(9), "m/s");
    EXPECT_STREQ(speedUnitM(5), "s");
}

TEST(SetupSpeedMFormTest, DistanceFieldShowsWhatReadsBack) {
    LocaleScope locale("en_US");
    EXPECT_EQ(distanceFieldTextM(std::nullopt), "");
    // A distanceR of 0 means there is no second distance, so neither a semicolon nor a 0 is shown.
    const store::Dictionary one{{"distance", 12.5f}, {"distanceR", 0.0f}, {"unit", 1.0f}};
    EXPECT_EQ(distanceFieldTextM(store::Value(one)), "12.5");
    // The figures are shown as stored, whatever the unit: with 0.305 they are still 11.5 and 13.2,
    // not converted.
    const store::Dictionary two{{"distance", 11.5f}, {"distanceR", 13.2f}, {"unit", 0.305f}};
    EXPECT_EQ(distanceFieldTextM(store::Value(two)), "11.5;13.2");
    // No grouping mark, which the field would read back as the end of the number.
    const store::Dictionary far{{"distance", 1234.5f}, {"distanceR", 0.0f}, {"unit", 1.0f}};
    EXPECT_EQ(distanceFieldTextM(store::Value(far)), "1234.5");
    // The second scope overrides the first for the rest of the test. The semicolon has to stay
    // between the distances, since the comma is now the decimal mark.
    LocaleScope comma("de_DE");
    EXPECT_EQ(distanceFieldTextM(store::Value(two)), "11,5;13,2");
}

TEST(SetupSpeedMFormTest, TypedDistances) {
    // Results stay in the typed unit, but the limit is one in metres: 20000 m is refused, while
    // 30000 feet pass. Each half is judged alone, so "-4;5" loses its first number and keeps the
    // 5. Text that is no number, or one that overflows like "1e999", counts as 0.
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
    // Feet and inches cannot be read as a decimal, so the field falls back to "0" and the user
    // gets an alert.
    FieldEdit feet = endFieldEditing("12'5\"", false);
    ASSERT_TRUE(feet.alert);
    EXPECT_EQ(feet.alert->first, "Use decimals");
    EXPECT_EQ(feet.text, "0");
    // A colon typed between two distances becomes the semicolon that splits them.
    EXPECT_EQ(endFieldEditing("11,5:13,2", false).text, "11,5;13,2");
    // No text in the result means the field can stay as it is.
    EXPECT_FALSE(endFieldEditing("11.5;13.2", false).text);
    // Snapping goes on when the flag is true and the number is above zero; the next two lines each
    // take away one of these.
    EXPECT_TRUE(endFieldEditing("12,5", true).snapOn);
    EXPECT_FALSE(endFieldEditing("0", true).snapOn);
    EXPECT_FALSE(endFieldEditing("12", false).snapOn);
}

TEST(SetupSpeedMFormTest, MailedLogFollowsTheLocalesMark) {
    const std::vector<std::string> lines{"18 Dec 2026;10:01:02;12.5;km/h;10.0;Right;0.2",
                                         "18 Dec 2026;10:02:00;1,234.5;km/h;10.0;Left;0.2;IMG_1.jpg"};
    // A decimal point makes the comma the separator, so the grouping comma in "1,234.5" has to go
    // or the speed would fill two columns.
    const std::string point = mailedLogText(lines, false);
    EXPECT_EQ(point, "Date,Hour,Speed,Unit,Distance,Direction,Error,Image\n"
                     "18 Dec 2026,10:01:02,12.5,km/h,10.0,Right,0.2\n"
                     "18 Dec 2026,10:02:00,1234.5,km/h,10.0,Left,0.2,IMG_1.jpg");
    // With a decimal comma the semicolons stay, and the line goes out unchanged below the header.
    const std::string comma = mailedLogText({"18.12.2026;10:01:02;12,5;km/h;10,0;Right;0,2"}, true);
    EXPECT_EQ(comma, "Date;Hour;Speed;Unit;Distance;Direction;Error;Image\n18.12.2026;10:01:02;12,5;km/h;10,0;Right;0,2");
    EXPECT_EQ(mailedLogText({}, true), "Date;Hour;Speed;Unit;Distance;Direction;Error;Image");
}

TEST(SpeedLogExportTest, LinesAreReadOnlyWhenAllAreTexts) {
    EXPECT_FALSE(speedLogLines(std::nullopt));
    // One element of another type rejects the whole log rather than being skipped. An empty array
    // is still a valid log with no lines, unlike a missing one.
    EXPECT_FALSE(speedLogLines(store::Value(store::Array{"a", 3})));
    EXPECT_EQ(speedLogLines(store::Value(store::Array{})), std::vector<std::string>{});
    EXPECT_EQ(speedLogLines(store::Value(store::Array{"a;b"})), std::vector<std::string>{"a;b"});
}

TEST(SpeedLogExportTest, LogViewGroupsEachDayNewestFirst) {
    // Lines are stored oldest first and shown in reverse. The last one has a date but no hour or
    // speed, so it adds nothing to the view.
    const std::vector<std::string> lines{"17 Dec;09:00;3.5;m/s", "18 Dec;10:00;12.5;km/h;10.0;Right;0.2",
                                         "18 Dec;11:00;13.5;km/h;10.0;Left;0.2;IMG.jpg", "18 Dec"};
    EXPECT_EQ(speedLogViewText(lines, false),
              "\n\n18 Dec\n11:00 - 13.5 km/h\n10:00 - 12.5 km/h\n\n17 Dec\n09:00 - 3.5 m/s");
    EXPECT_EQ(speedLogViewText({"17 Dec;09:00;3.5;m/s"}, true), "\n\n17 Dec\n09:00 - 3,5 m/s");
}

TEST(SpeedLogExportTest, ExportsInTheChosenFormat) {
    // The third line stops after the distance. speedLogCsv writes its first four fields and then
    // an empty one, while speedLogCsvOld leaves the whole line out.
    const std::vector<std::string> lines{"18 Dec;10:00;12.5;km/h;10.0;Right;1.2", "18 Dec;11:00;12,5;km/h;10.0;Left;1.2;IMG.jpg",
                                         "18 Dec;12:00;9.5;km/h;10.0"};
    const std::string header = "Date\tHour\tSpeed\tUnit\tDistance\tDirection\tError\tImage";
    // Tab-separated, figures enclosed in double quotes, decimal comma.
    const kit::CsvFormat tab = kit::exportFormat(kit::SetupExport{1, 2, 1, 1}, false);
    EXPECT_EQ(tab.extension, ".txt");
    EXPECT_EQ(speedLogCsv(lines, tab), header +
                                           "\n18 Dec\t10:00\t\"12,5\"\tkm/h\t\"10,0\"\tRight\t\"1,2\""
                                           "\n18 Dec\t11:00\t\"12,5\"\tkm/h\t\"10,0\"\tLeft\t\"1,2\"\tIMG.jpg"
                                           "\n18 Dec\t12:00\t\"9,5\"\tkm/h\t");
    EXPECT_EQ(speedLogCsvOld(lines, tab), header +
                                              "\n18 Dec\t10:00\t\"12,5\"\tkm/h\t\"10,0\"\tRight\t\"1,2\""
                                              "\n18 Dec\t11:00\t\"12,5\"\tkm/h\t\"10,0\"\tLeft\t\"1,2\"\tIMG.jpg");
    // Decimal point: the newer export leaves a comma as written; the older one makes it a point.
    const kit::CsvFormat point = kit::exportFormat(kit::SetupExport{0, 1, 0, 0}, true);
    EXPECT_NE(speedLogCsv(lines, point).find(";12,5;"), std::string::npos);
    EXPECT_NE(speedLogCsvOld(lines, point).find(";12.5;"), std::string::npos);
    // No record: the locale decides.
    EXPECT_EQ(kit::exportFormat(std::nullopt, true), (kit::CsvFormat{",", ";", "", ".csv"}));
    EXPECT_EQ(speedLogCsv({}, point), "Date;Hour;Speed;Unit;Distance;Direction;Error;Image");
}

TEST(SpeedLogExportTest, DatedFileNameStaysOneName) {
    // A slash would split the name into directories, so it becomes a hyphen; dots are kept.
    EXPECT_EQ(datedFileName("12/18/26", ".csv"), "Quorvex_12-18-26.csv");
    EXPECT_EQ(datedFileName("18.12.26", ""), "Quorvex_18.12.26");
}

}  // namespace
}  // namespace meters
