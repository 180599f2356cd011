/*
 * Checks how the stored live log is read back and turned into the text of the log view. Stored
 * values, damaged ones among them, go through readLiveLog, which gives records of text fields;
 * entryText reads one field and logViewText joins the records into lines.
 */
#include "live/live_log_reader.h"

#include <gtest/gtest.h>

namespace live {
namespace {

store::Value logEntry(const char* day, const char* hour, const char* speed) {
    return store::Dictionary{{"day", day}, {"hour", hour}, {"speed", speed}, {"speedUnit", "m/s"},
                             {"image", ""}, {"tracking", "0.1"}};
}

TEST(LiveLog, DamagedElementsCostOnlyThemselves) {
    store::Array stored = {
        logEntry("Dec 15, 2026", "10:00:00", "1.5"),
        store::Value(5),
        store::Value("not an entry"),
        store::Dictionary{{"day", "Dec 16, 2026"}, {"speed", 12.5}, {"speedUnit", "km/h"}},
        store::Value(store::Array{logEntry("x", "y", "z")}),
        logEntry("Dec 17, 2026", "11:00:00", "2.5"),
    };
    // The number, the string and the nested array are dropped; the dictionary without an hour
    // stays, so three of six remain, in stored order.
    auto entries = readLiveLog(store::Value(stored));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entryText(entries[0], "speed"), "1.5");
    EXPECT_EQ(entryText(entries[1], "day"), "Dec 16, 2026");
    EXPECT_FALSE(entries[1].contains("speed")) << "a number is not a speed text";
    EXPECT_EQ(entryText(entries[1], "speed"), "");
    EXPECT_EQ(entryText(entries[2], "hour"), "11:00:00");

    EXPECT_TRUE(readLiveLog(std::nullopt).empty());
    EXPECT_TRUE(readLiveLog(store::Value(store::Dictionary{})).empty());
}

TEST(LiveLog, ViewListsNewestFirstWithoutTheYear) {
    std::vector<LiveLogRecord> entries = readLiveLog(store::Value(store::Array{
        logEntry("Dec 15, 2026", "10:00:00", "1.5"),
        logEntry("Dec 16, 2026", "10:30:00", "12.5"),
        logEntry("Dec 17, 2026", "11:00:00", "2.5"),
    }));
    EXPECT_EQ(logViewText(entries, false),
              "Dec 17,  11:00:00  2.5 m/s\n"
              "Dec 16,  10:30:00  12.5 m/s\n"
              "Dec 15,  10:00:00  1.5 m/s\n");
    // The day loses its last four characters but keeps the blank before them. With true, the dots
    // of day and hour become commas.
    EXPECT_EQ(logViewText({{{"day", "17. des. 2026"}, {"hour", "11.00.00"}, {"speed", "2,5"}}}, true),
              "17, des,  11,00,00  2,5 \n");
    // A day shorter than its year part shows nothing; multi-byte characters count once.
    EXPECT_EQ(logViewText({{{"day", "abc"}, {"speed", "1"}}}, false), "   1 \n");
    // Cutting four characters leaves one blank after the month; the other four separate the empty
    // hour, speed and unit.
    EXPECT_EQ(logViewText({{{"day", "17 d\u00e9c. 2026"}}}, false), "17 d\u00e9c.     \n");
}

}  // namespace
}  // namespace live
