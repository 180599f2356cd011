/*
 * Pins the exact texts formatDate gives for one fixed moment across styles, locales and time
 * zones. Most calls name the locale and zone; one test leaves them out and so depends on the
 * current locale and time zone, which it sets first and clears at its end. The last test calls the
 * function from several threads at once.
 */
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <string>
#include <vector>

#include "platform/text/date_text.h"
#include "platform/text/locale.h"

namespace text {
namespace {

// 2023-11-14 22:13:20.75 UTC.
constexpr double kMoment = 1700000000.75;
// English times put a narrow no-break space before the day half.
const std::string nnbsp = "\u202f";

struct DateCase {
    DateStyle date, time;
    std::string enUS, deDE, svSE;
};

TEST(FormatDate, StylesPerLocaleInUtc) {
    using S = DateStyle;
    // With both styles given, the joining text depends on the locale and the style: the long date
    // takes "at", "um" or "kl.", the shorter ones a comma or just a space. With none for both, the
    // text is empty.
    const std::vector<DateCase> cases = {
        {S::shortStyle, S::none, "11/14/23", "14.11.23", "2023-11-14"},
        {S::mediumStyle, S::none, "Nov 14, 2023", "14.11.2023", "14 nov. 2023"},
        {S::longStyle, S::none, "November 14, 2023", "14. November 2023", "14 november 2023"},
        {S::none, S::shortStyle, "10:13" + nnbsp + "PM", "22:13", "22:13"},
        {S::none, S::mediumStyle, "10:13:20" + nnbsp + "PM", "22:13:20", "22:13:20"},
        {S::none, S::longStyle, "10:13:20" + nnbsp + "PM UTC", "22:13:20 UTC", "22:13:20 UTC"},
        {S::shortStyle, S::shortStyle, "11/14/23, 10:13" + nnbsp + "PM", "14.11.23, 22:13", "2023-11-14 22:13"},
        {S::mediumStyle, S::mediumStyle, "Nov 14, 2023, 10:13:20" + nnbsp + "PM", "14.11.2023, 22:13:20",
         "14 nov. 2023 22:13:20"},
        {S::longStyle, S::shortStyle, "November 14, 2023 at 10:13" + nnbsp + "PM", "14. November 2023 um 22:13",
         "14 november 2023 kl. 22:13"},
        {S::none, S::none, "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "date style " << int(c.date) << ", time style " << int(c.time));
        EXPECT_EQ(formatDate(kMoment, c.date, c.time, "en_US", "UTC"), c.enUS);
        EXPECT_EQ(formatDate(kMoment, c.date, c.time, "de_DE", "UTC"), c.deDE);
        EXPECT_EQ(formatDate(kMoment, c.date, c.time, "sv_SE", "UTC"), c.svSE);
    }
}

TEST(FormatDate, FollowsTheCurrentLocaleAndTimeZone) {
    setCurrentLocale("de_DE");
    setCurrentTimeZone("UTC");
    EXPECT_EQ(formatDate(kMoment, DateStyle::mediumStyle, DateStyle::shortStyle), "14.11.2023, 22:13");
    // An hour east of UTC in winter: past midnight, the next day.
    setCurrentTimeZone("Europe/Berlin");
    EXPECT_EQ(formatDate(kMoment, DateStyle::mediumStyle, DateStyle::shortStyle), "14.11.2023, 23:13");
    // Tokyo is nine hours ahead of UTC: 22:13 plus 9 hours is 31:13, so 07:13 on the 15th. The
    // date has to move along with the hour.
    setCurrentTimeZone("Asia/Tokyo");
    EXPECT_EQ(formatDate(kMoment, DateStyle::mediumStyle, DateStyle::shortStyle), "15.11.2023, 07:13");
    // The current locale and zone outlive the test, so they are cleared here. The checks above are
    // EXPECTs, which let a failing run still reach these lines.
    setCurrentLocale("");
    setCurrentTimeZone("");
}

TEST(FormatDate, MomentsThatAreNotFiniteGiveNoText) {
    EXPECT_EQ(formatDate(std::numeric_limits<double>::quiet_NaN(), DateStyle::shortStyle, DateStyle::none, "en_US",
                         "UTC"),
              "");
    EXPECT_EQ(formatDate(std::numeric_limits<double>::infinity(), DateStyle::shortStyle, DateStyle::none, "en_US",
                         "UTC"),
              "");
}

TEST(FormatDate, OneSharedFormatServesManyThreads) {
    // Each thread formats its own moments with the same cached format; none may see another's.
    std::atomic<int> wrong = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        // t is captured by value because the loop goes on changing it while the thread runs.
        threads.emplace_back([t, &wrong] {
            for (int day = 0; day < 200; ++day) {
                const double moment = 86400.0 * (19000 + day) + 3600.0 * t;  // 2022-01-08 onwards
                const std::string text = formatDate(moment, DateStyle::shortStyle, DateStyle::shortStyle, "sv_SE", "UTC");
                const std::string hour = (t < 10 ? "0" : "") + std::to_string(t) + ":00";
                // A right text looks like "2022-01-08 03:00": 10 characters of date, a space and 5
                // of time, so the hour starts at 11. The size is tested first because substr
                // throws when the text is shorter than 11.
                if (text.size() != 16 || text.substr(11) != hour) ++wrong;
            }
        });
    }
    // Joining comes before wrong is read, so the count is final; a thread destroyed unjoined would
    // end the program.
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(formatDate(86400.0 * 19000, DateStyle::shortStyle, DateStyle::none, "sv_SE", "UTC"), "2022-01-08");
}

}  // namespace
}  // namespace text
