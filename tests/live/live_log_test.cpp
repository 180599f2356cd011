#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "live/live_log.h"
#include "live/results_csv.h"
#include "platform/store/entry_log.h"
#include "platform/store/user_defaults.h"
#include "support/test_env.h"

namespace {

using live::appendLiveLog;
using live::kLiveLogKey;
using live::liveLog;
using live::makeLiveLogEntry;
using live::nameLiveLogImage;

class LiveLogTest : public ::testing::Test {
protected:
    store::UserDefaults defaults{testenv::freshDir("log") / "defaults.json"};
};

TEST_F(LiveLogTest, EntriesAreAppendedOldestFirstWithTheSixTextsAndTheDistance) {
    appendLiveLog(defaults, makeLiveLogEntry(1.7e9, "50.4", "km/h", "", "0.0", 20.002493));
    appendLiveLog(defaults, makeLiveLogEntry(1.7e9 + 60, "12.25", "m/s", "IMG_0001.jpg", "1.2 / 0.70", 19.826));
    const auto log = std::optional(liveLog(defaults).entries());
    ASSERT_EQ(log->size(), 2u);
    const auto* first = (*log)[0].get<store::Dictionary>();
    const auto* second = (*log)[1].get<store::Dictionary>();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->size(), 7u);
    EXPECT_EQ(*first->at("distance").get<std::string>(), "20.00 m");
    EXPECT_EQ(*second->at("distance").get<std::string>(), "19.83 m");
    EXPECT_EQ(*first->at("speed").get<std::string>(), "50.4");
    EXPECT_EQ(*first->at("speedUnit").get<std::string>(), "km/h");
    EXPECT_EQ(*first->at("image").get<std::string>(), "");
    EXPECT_EQ(*second->at("image").get<std::string>(), "IMG_0001.jpg");
    EXPECT_EQ(*second->at("tracking").get<std::string>(), "1.2 / 0.70");
    for (const char* key : {"day", "hour"}) EXPECT_FALSE(first->at(key).get<std::string>()->empty()) << key;
    EXPECT_NE(*first->at("day").get<std::string>(), *first->at("hour").get<std::string>());
}

// Speeds are shown with no decimals from 100 up, so only whole numbers carry a grouping mark
// (en_US ",", de_DE ".", sv_SE a space); a decimal text is never a grouped one.
TEST_F(LiveLogTest, SpeedsAreLoggedWithoutGrouping) {
    const struct {
        const char* shown;
        const char* logged;
    } cases[] = {{"1,234", "1234"}, {"1.234", "1234"}, {"1 234", "1234"}, {"12,345", "12345"}, {"50.4", "50.4"},
                 {"50,4", "50,4"}, {"999", "999"}};
    for (const auto& k : cases) EXPECT_EQ(makeLiveLogEntry(1.7e9, k.shown, "km/h", "", "").speed, k.logged) << k.shown;
}

// Only a distance a speed can be measured at is written; without one the entry has no "distance",
// as entries of older writers have none.
TEST_F(LiveLogTest, TheDistanceIsMetresWithTwoDecimalsOrNone) {
    const std::pair<double, const char*> cases[] = {{20, "20.00 m"}, {0.5, "0.50 m"}, {9999.996, "10000.00 m"},
                                                    {0, ""},         {-3, ""},        {1e6, ""}};
    for (const auto& [metres, text] : cases) {
        const auto entry = makeLiveLogEntry(1.7e9, "1.0", "m/s", "", "", metres);
        EXPECT_EQ(entry.distance, text) << metres;
        EXPECT_EQ(live::toDictionary(entry).count("distance"), *text ? 1u : 0u) << metres;
    }
}

TEST_F(LiveLogTest, DamagedElementsStayAndAnotherTypeStartsANewLog) {
    liveLog(defaults).append(store::Value(int64_t{5}));
    liveLog(defaults).append(store::Dictionary{{"speed", "3.0"}, {"speedUnit", "m/s"}});
    appendLiveLog(defaults, makeLiveLogEntry(1.7e9, "4.00", "m/s", "", "0.0"));
    auto log = liveLog(defaults).entries();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_TRUE(log[0] == store::Value(int64_t{5}));
    EXPECT_EQ(*log[1].get<store::Dictionary>()->at("speed").get<std::string>(), "3.0");
    EXPECT_EQ(*log[2].get<store::Dictionary>()->at("speed").get<std::string>(), "4.00");

    // A "liveLog" of another type in the records (as older versions kept the log there) is no log.
    const auto dir = testenv::freshDir("log-other-type");
    store::UserDefaults(dir / "defaults.json").set(kLiveLogKey, "not a list");
    store::UserDefaults older(dir / "defaults.json");
    appendLiveLog(older, makeLiveLogEntry(1.7e9, "5.00", "m/s", "", "0.0"));
    EXPECT_EQ(liveLog(older).entries().size(), 1u);
}

// A result the disk does not take is said to the caller, not shown as kept; it stays in the log in
// memory and reaches the disk with the next result once the folder can be written again.
TEST(LiveLogSaving, AnUnsavedResultIsToldAndSavedWithTheNextOne) {
    namespace fs = std::filesystem;
    const fs::path dir = testenv::freshDir("logfault") / "config";
    fs::create_directory(dir);
    store::UserDefaults defaults(dir / "defaults.json");
    fs::rename(dir, dir.string() + "-moved");
    std::ofstream(dir) << "a file where the folder was";

    store::SaveResult told;
    defaults.setSaveListener([&told](const store::SaveResult& r) { told = r; });
    appendLiveLog(defaults, makeLiveLogEntry(1.7e9, "5.84", "m/s", "", "0.0"));
    const store::SaveResult lost = liveLog(defaults).flush();
    EXPECT_FALSE(lost);
    EXPECT_EQ(lost.unsavedKeys, std::vector<std::string>{kLiveLogKey});
    EXPECT_NE(lost.error.find(dir.string()), std::string::npos) << lost.error;
    EXPECT_EQ(told.error, lost.error) << "told to the save listener as a failed save of the records is";
    EXPECT_EQ(liveLog(defaults).entries().size(), 1u) << "kept in memory";

    fs::remove(dir);
    fs::rename(dir.string() + "-moved", dir);
    appendLiveLog(defaults, makeLiveLogEntry(1.7e9, "6.10", "m/s", "", "0.0"));
    EXPECT_TRUE(liveLog(defaults).flush());
    EXPECT_TRUE(told);
    defaults.setSaveListener({});
    store::UserDefaults again(dir / "defaults.json");
    EXPECT_EQ(liveLog(again).entries().size(), 2u);
}

// The log as older versions kept it in defaults.json reads and exports byte for byte the same once
// it has moved into the log of its own, older entries with "distance" and damaged ones included.
TEST(LiveLogFromOlderVersions, TheMovedLogShowsAndExportsTheSame) {
    const auto dir = testenv::freshDir("log-older");
    const store::Array old{
        store::Dictionary{{"day", "Dec 15, 2026"}, {"hour", "10:00:00 AM"}, {"speed", "48.2"}, {"speedUnit", "km/h"},
                          {"image", "IMG_1.jpg"}, {"tracking", "0.3 / 0.80"}, {"distance", "12.5"}},
        store::Value(7),
        store::Dictionary{{"day", "Dec 16, 2026"}, {"hour", "1:02:03 PM"}, {"speed", store::Value(5.5)}},
        toDictionary(makeLiveLogEntry(1.7e9, "50.4", "km/h", "", "1.2 / 0.70"))};
    store::UserDefaults(dir / "defaults.json").set(kLiveLogKey, old);
    const auto before = live::readLiveLog(store::Value(old));
    ASSERT_EQ(before.size(), 3u);

    store::UserDefaults defaults(dir / "defaults.json");
    const auto after = live::loadLiveLog(defaults);
    EXPECT_FALSE(defaults.contains(kLiveLogKey)) << "moved, not copied";
    EXPECT_EQ(after, before);
    for (const kit::CsvFormat& format : {kit::CsvFormat{".", ",", "", ".csv"}, kit::CsvFormat{",", ";", "\"", ".txt"}})
        EXPECT_EQ(live::resultsCsv(after, format), live::resultsCsv(before, format));
    EXPECT_EQ(live::logViewText(after, true), live::logViewText(before, true));
}

// The picture's name reaches the entry of its own result, wherever that stands by now; twin
// entries are named in the order they were logged; without its entry the log stays as it is.
TEST_F(LiveLogTest, ASnapshotsNameGoesIntoTheEntryOfItsResult) {
    const auto first = makeLiveLogEntry(1.7e9, "50.4", "km/h", "", "0.3");
    const auto later = makeLiveLogEntry(1.7e9 + 5, "61.0", "km/h", "", "0.2");
    appendLiveLog(defaults, first);
    appendLiveLog(defaults, later);
    appendLiveLog(defaults, first);  // a twin: the same second and speed
    auto image = [&](size_t i) {
        return *liveLog(defaults).entries()[i].get<store::Dictionary>()->at("image").get<std::string>();
    };
    // Whether each naming found its entry, heard once the log has written it.
    std::vector<bool> named;
    auto name = [&](const live::LiveLogEntry& e, const char* file) {
        nameLiveLogImage(defaults, e, file, [&named](bool found) { named.push_back(found); });
        liveLog(defaults).flush();
        return named.back();
    };
    EXPECT_TRUE(name(first, "IMG_1.jpg"));
    EXPECT_TRUE(name(first, "IMG_2.jpg"));
    EXPECT_FALSE(name(first, "IMG_3.jpg"));
    EXPECT_EQ(image(0), "IMG_1.jpg");
    EXPECT_EQ(image(1), "");
    EXPECT_EQ(image(2), "IMG_2.jpg");

    liveLog(defaults).clear();
    EXPECT_FALSE(name(later, "IMG_4.jpg"));
    EXPECT_TRUE(liveLog(defaults).entries().empty());
}

}  // namespace
