/*
 * Checks how log records become the text of a results file under a given CsvFormat, and how that
 * format is read from a stored setup record or the locale's defaults. Some tests compare the exact
 * text, which pins down where enclosure marks go; others read it back through parse, so that they
 * check field values whatever quoting was used. The first row is the header in both.
 */
#include "live/results_csv.h"

#include <gtest/gtest.h>

namespace live {
namespace {

// Splits a file as a CSV reader does (quoted fields, doubled quotes, line breaks inside quotes).
std::vector<std::vector<std::string>> parse(const std::string& text, const std::string& sep) {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string fieldText;
    bool inQuotes = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inQuotes) {
            // A doubled quote must be tested before a single one, or the first of the pair would
            // end the field. The extra step skips the second: a ""b"" inside quotes reads as a
            // "b".
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') fieldText += '"', ++i;
            else if (c == '"') inQuotes = false;
            else fieldText += c;
        } else if (c == '"') {
            inQuotes = true;
        } else if (text.compare(i, sep.size(), sep) == 0) {
            // Separators count only outside quotes, and a match closes the current field even when
            // it is empty, so ;; yields an empty column.
            row.push_back(fieldText), fieldText.clear();
            // The loop's own increment covers one character, so only the rest of a longer
            // separator is skipped. The separator must not be empty: it would match everywhere and
            // the index would never advance.
            i += sep.size() - 1;
        } else if (c == '\n') {
            // The last field has no separator after it, so the line feed closes both the field and
            // the row.
            row.push_back(fieldText), fieldText.clear();
            rows.push_back(row), row.clear();
        } else {
            fieldText += c;
        }
    }
    EXPECT_FALSE(inQuotes);
    EXPECT_TRUE(fieldText.empty() && row.empty()) << "the file ends with a line feed";
    return rows;
}

LiveLogRecord entry(std::string day, std::string hour, std::string speed, std::string tracking) {
    // There is no distance key, so rows built from this entry have an empty fifth column.
    return {{"day", day}, {"hour", hour}, {"speed", speed}, {"speedUnit", "km/h"}, {"image", ""},
            {"tracking", tracking}};
}

TEST(ResultsCsv, LocaleDefaultsWithDecimalComma) {
    // With a decimal comma the default separator becomes a semicolon, which keeps 12,5 in one
    // column without quoting. Both numbers in the tracking text are converted: 0.4 / 0.70 becomes
    // 0,4 / 0,70.
    const kit::CsvFormat f = kit::readSetupCSV(std::nullopt, /*decimalComma=*/true);
    EXPECT_EQ(f, (kit::CsvFormat{",", ";", "", ".csv"}));
    EXPECT_EQ(resultsFileName(f), "Quorvex_results.csv");
    EXPECT_EQ(resultsCsv({entry("17 dec. 2026", "10:15:30", "12.5", "0.4 / 0.70")}, f),
              "Date;Hour;Speed;Unit;Distance;Image;Tracking\n"
              "17 dec. 2026;10:15:30;12,5;km/h;;;0,4 / 0,70\n");
    EXPECT_EQ(kit::readSetupCSV(std::nullopt, false), (kit::CsvFormat{".", ",", "", ".csv"}));
}

TEST(ResultsCsv, TabQuoteTxtRecord) {
    store::Value stored(store::Dictionary{
        {"decimal", "."}, {"separator", "\t"}, {"enclosure", "\""}, {"extension", ".txt"}});
    // The stored record wins over the decimal comma passed in. The marks go around speed and
    // tracking only; the day needs none although it holds a comma, because the separator is a tab.
    const kit::CsvFormat f = kit::readSetupCSV(stored, true);
    EXPECT_EQ(resultsFileName(f), "Quorvex_results.txt");
    EXPECT_EQ(resultsCsv({entry("Dec 17, 2026", "10:15:30 AM", "12,5", "0.4")}, f),
              "Date\tHour\tSpeed\tUnit\tDistance\tImage\tTracking\n"
              "Dec 17, 2026\t10:15:30 AM\t\"12,5\"\tkm/h\t\t\t\"0.4\"\n");
}

TEST(ResultsCsv, FieldsAsTheFormatAsks) {
    struct Case {
        const char* name;
        kit::CsvFormat format;
        LiveLogRecord entry;
        std::vector<std::string> fields;  // as a CSV reader reads the row back
    };
    // Points become commas under a decimal comma, but a comma already in the text stays under a
    // decimal point. A comma in the hour turns into a space, so "10:15, PM" reads back with two
    // spaces. Fields that hold the separator, a quote or a line break must survive the round trip
    // even when the format has no enclosure mark. Grouping goes before the decimal mark is
    // applied: 1.234 becomes 1234, not 1,234.
    const std::vector<Case> cases = {
        {"decimal comma", {",", ";", "", ".csv"}, entry("d", "h", "12.5", "1.5"),
         {"d", "h", "12,5", "km/h", "", "", "1,5"}},
        {"comma stays with a point", {".", ";", "", ".csv"}, entry("d", "h", "12,5", "1,5"),
         {"d", "h", "12,5", "km/h", "", "", "1,5"}},
        {"hour with a comma", {".", ";", "", ".csv"}, entry("d", "10:15, PM", "1", "1"),
         {"d", "10:15  PM", "1", "km/h", "", "", "1"}},
        {"day holding the separator", {".", ",", "", ".csv"}, entry("Dec 17, 2026", "h", "1", "1"),
         {"Dec 17, 2026", "h", "1", "km/h", "", "", "1"}},
        {"decimal comma with comma separator", {",", ",", "", ".csv"}, entry("d", "h", "12.5", "0.4 / 0.70"),
         {"d", "h", "12,5", "km/h", "", "", "0,4 / 0,70"}},
        {"quote and line break", {".", ";", "", ".csv"},
         {{"day", "d"}, {"hour", "h"}, {"speed", "1"}, {"speedUnit", "u"}, {"image", "a \"b\"\nc"},
          {"tracking", "1"}, {"distance", "x;y"}},
         {"d", "h", "1", "u", "x;y", "a \"b\"\nc", "1"}},
        {"missing keys", {".", ";", "\"", ".csv"}, {{"day", "d"}}, {"d", "", "", "", "", "", ""}},
        {"distance, decimal comma", {",", ";", "\"", ".csv"},
         {{"day", "d"}, {"hour", "h"}, {"speed", "1"}, {"speedUnit", "u"}, {"tracking", "1"}, {"distance", "20.00 m"}},
         {"d", "h", "1", "u", "20,00 m", "", "1"}},
        {"distance, decimal point", {".", ",", "", ".csv"},
         {{"day", "d"}, {"hour", "h"}, {"speed", "1"}, {"speedUnit", "u"}, {"tracking", "1"}, {"distance", "20.00 m"}},
         {"d", "h", "1", "u", "20.00 m", "", "1"}},
        {"distance, decimal comma with comma separator", {",", ",", "", ".csv"},
         {{"day", "d"}, {"hour", "h"}, {"speed", "1"}, {"speedUnit", "u"}, {"tracking", "1"}, {"distance", "9.50 m"}},
         {"d", "h", "1", "u", "9,50 m", "", "1"}},
        {"grouped speed", {",", ";", "", ".csv"}, entry("d", "h", "1.234", "1"),
         {"d", "h", "1234", "km/h", "", "", "1"}},
        {"grouped speed, decimal point", {".", ",", "", ".csv"}, entry("d", "h", "12,345,678", "1"),
         {"d", "h", "12345678", "km/h", "", "", "1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto rows = parse(resultsCsv({c.entry}, c.format), c.format.separator);
        // One header and one record, so a line break inside a quoted field has not split the row.
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0], (std::vector<std::string>{"Date", "Hour", "Speed", "Unit", "Distance", "Image", "Tracking"}));
        EXPECT_EQ(rows[1], c.fields);
    }
}

TEST(ResultsCsv, MissingSpeedHasNoEnclosureMarks) {
    const kit::CsvFormat f{".", ";", "\"", ".csv"};
    // Empty speed and tracking get no marks even though the format has one, leaving six bare
    // separators for seven columns.
    EXPECT_EQ(resultsCsv({{{"day", "d"}}}, f), "Date;Hour;Speed;Unit;Distance;Image;Tracking\nd;;;;;;\n");
}

TEST(ResultsCsv, OldestFirst) {
    const kit::CsvFormat f{".", ",", "", ".csv"};
    auto rows = parse(resultsCsv({entry("1", "a", "1", "x"), entry("2", "b", "2", "y"), entry("3", "c", "3", "z")}, f),
                      ",");
    ASSERT_EQ(rows.size(), 4u);
    // Row 0 is the header, so the first record given is row 1; the order passed in is kept.
    EXPECT_EQ(rows[1][0], "1");
    EXPECT_EQ(rows[3][0], "3");
}

TEST(ResultsCsv, GroupingMarksOnlyInWholeNumbers) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"1,234", "1234"},       {"1.234", "1234"},       {"12\u202f345", "12345"}, {"1\u00a0234\u00a0567", "1234567"},
        {"1,23,456", "123456"},  {"12.5", "12.5"},        {"0.125", "0.125"},       {"1,23", "1,23"},
        {"150", "150"},          {"1,234.5", "1,234.5"},  {"", ""},                 {"12 km", "12 km"},
        {"1.234,567", "1.234,567"}, {"-1,234", "-1,234"},
    };
    // Marks are dropped only if the whole text is digits in groups, with one kind of mark and
    // three digits in the last group: 1,23,456 becomes 123456, but 1,23 and 1,234.5 stay. A
    // leading 0 marks a decimal, so 0.125 stays, while 1.234 is taken as 1234.
    for (const auto& [in, out] : cases) EXPECT_EQ(withoutGrouping(in), out) << in;
}

TEST(SetupCsvRecord, StoredTexts) {
    // A key missing takes its default, a record with a value that is not a text counts as missing,
    // and the file extension is never taken from outside the table.
    EXPECT_EQ(kit::readSetupCSV(store::Value(store::Dictionary{{"separator", "\t"}}), true),
              (kit::CsvFormat{",", "\t", "", ".csv"}));
    // The number under decimal discards the whole record, so the valid tab separator is lost too
    // and the comma default returns.
    EXPECT_EQ(kit::readSetupCSV(store::Value(store::Dictionary{{"separator", "\t"}, {"decimal", 1}}), false),
              (kit::CsvFormat{".", ",", "", ".csv"}));
    EXPECT_EQ(kit::readSetupCSV(store::Value("decimal"), true), kit::csvFormatDefaults(true));
    for (const char* ext : {"/../../home/x/.bashrc", ".csv/../../x", "", ".CSV", ".sh"})
        EXPECT_EQ(kit::readSetupCSV(store::Value(store::Dictionary{{"extension", ext}}), false).extension, ".csv") << ext;

    const kit::CsvFormat chosen{",", "\t", "\"", ".txt"};
    // Writing and reading back must keep the chosen decimal comma although the locale argument
    // here asks for a point.
    EXPECT_EQ(kit::readSetupCSV(store::Value(kit::setupCSVRecord(chosen)), false), chosen);
    EXPECT_EQ(kit::tableIndex(kit::sepArray, "\t"), 2);
    // An unknown text gives index 0, the same as the first entry, so 0 does not prove that the
    // text was found.
    EXPECT_EQ(kit::tableIndex(kit::sepArray, "|"), 0);
    EXPECT_EQ(kit::tableIndex(kit::enclArray, "\""), 1);
}

}  // namespace
}  // namespace live
