// The records file: types survive a save and load, damage is kept aside, threads may write at once.
#include <chrono>
#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "platform/core/log.h"
#include "platform/store/user_defaults.h"
#include "support/test_env.h"

namespace {

namespace fs = std::filesystem;
using store::Value;

void writeAll(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

std::vector<std::string> namesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<fs::path> keptAside(const fs::path& dir) {
    std::vector<fs::path> kept;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind("defaults.json.corrupt-", 0) == 0) kept.push_back(e.path());
    return kept;
}

store::Bytes allByteValues(size_t size) {
    store::Bytes b(size);
    for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(i * 37 + 11);
    return b;
}

TEST(UserDefaultsFile, EveryTypeSurvivesASaveAndLoadUnchanged) {
    const fs::path file = testenv::freshDir("roundtrip") / "defaults.json";
    const std::map<std::string, Value> written = {
        {"text that looks like a number", "12"},
        {"empty text", ""},
        {"text that is not UTF-8", std::string("caf\xe9 \xff\xfe \xed\xa0\x80 \xc3", 13)},
        {"unicode text", "Hastighet 12,5 km/h \xE2\x80\x94 \"quoted\"\n"},
        {"integer", int64_t{42}},
        {"largest integer", std::numeric_limits<int64_t>::max()},
        {"smallest integer", std::numeric_limits<int64_t>::min()},
        {"float", 0.1f},
        {"float that is whole", 3.0f},
        {"double", 0.1},
        {"double that is whole", 3.0},
        {"infinite float", std::numeric_limits<float>::infinity()},
        {"negative infinite double", -std::numeric_limits<double>::infinity()},
        {"bool", false},
        {"bytes 0", store::Bytes{}},
        {"bytes 1", allByteValues(1)},
        {"bytes 2", allByteValues(2)},
        {"bytes 3", allByteValues(3)},
        {"bytes 256", allByteValues(256)},
        {"date", store::Date{1.7e9 + 0.123456}},
        {"nested", store::Array{Value(1), Value(1.5f), Value("x"),
                                store::Dictionary{{"inner", store::Array{Value(2.5), Value(store::Date{1})}},
                                                  {"flag", true}}}},
        {"empty array", store::Array{}},
        {"empty dictionary", store::Dictionary{}},
    };
    {
        store::UserDefaults defaults(file);
        for (const auto& [key, value] : written) defaults.set(key, value);
        defaults.set("not a number", std::numeric_limits<double>::quiet_NaN());
    }
    store::UserDefaults reopened(file);
    for (const auto& [key, value] : written) {
        SCOPED_TRACE(key);
        const auto read = reopened.object(key);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->storage.index(), value.storage.index()) << "type changed";
        EXPECT_TRUE(*read == value);
    }
    const auto nan = reopened.object("not a number");
    ASSERT_TRUE(nan && nan->is<double>());
    EXPECT_TRUE(std::isnan(*nan->get<double>()));
}

TEST(UserDefaultsFile, ChangesAndRemovalsAreWrittenThrough) {
    const fs::path file = testenv::freshDir("through") / "sub" / "defaults.json";  // folder made on first write
    store::UserDefaults defaults(file);
    defaults.set("runno", 1);
    defaults.set("runno", 2);
    defaults.set("gone", "x");
    defaults.remove("gone");
    store::UserDefaults reopened(file);
    EXPECT_EQ(reopened.integer("runno"), 2);
    EXPECT_FALSE(reopened.contains("gone"));

    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the records are the user's own";
}

TEST(UserDefaultsFile, DamagedFileIsKeptAsideLoggedAndRecordsStartEmpty) {
    struct Case {
        const char* label;
        std::string content;
    };
    const Case cases[] = {
        {"garbage", "\x01\x02 not json \xff"},
        {"truncated", R"({"runno": {"int": 3}, "distance": {"float": 12.)"},
        {"array at the top", R"([{"int": 3}])"},
        {"number at the top", "42"},
        {"empty file", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path dir = testenv::freshDir("damaged");
        const fs::path file = dir / "defaults.json";
        writeAll(file, c.content);
        qlog::Capture log;

        store::UserDefaults defaults(file);
        EXPECT_FALSE(defaults.contains("runno"));
        EXPECT_TRUE(log.contains(file.string())) << log.text();
        EXPECT_TRUE(log.contains("kept as")) << log.text();

        const auto kept = keptAside(dir);
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(testenv::readFile(kept[0]), c.content);
        EXPECT_TRUE(log.contains(kept[0].string()));

        defaults.set("runno", 1);  // a fresh file, and the damaged one is still kept
        EXPECT_EQ(store::UserDefaults(file).integer("runno"), 1);
        EXPECT_EQ(testenv::readFile(kept[0]), c.content);
    }
}

TEST(UserDefaultsFile, UnreadableFileIsKeptAside) {
    const fs::path dir = testenv::freshDir("unreadable");
    const fs::path file = dir / "defaults.json";
    fs::create_directory(file);  // reading a folder fails, whoever runs the test
    qlog::Capture log;
    store::UserDefaults defaults(file);
    EXPECT_TRUE(log.contains("cannot be read"));
    EXPECT_EQ(keptAside(dir).size(), 1u);
    defaults.set("runno", 1);
    EXPECT_EQ(store::UserDefaults(file).integer("runno"), 1);
}

TEST(UserDefaultsFile, FileWithoutReadPermissionIsKeptAside) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
    const fs::path dir = testenv::freshDir("noperm");
    const fs::path file = dir / "defaults.json";
    writeAll(file, R"({"runno": {"int": 3}})");
    fs::permissions(file, fs::perms::none);
    qlog::Capture log;
    store::UserDefaults defaults(file);
    EXPECT_TRUE(log.contains("cannot be read"));
    EXPECT_EQ(keptAside(dir).size(), 1u);
    EXPECT_FALSE(defaults.contains("runno"));
}

TEST(UserDefaultsFile, ADamagedFileThatCannotBeMovedAsideIsNeverOverwritten) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
    const fs::path dir = testenv::freshDir("readonly");
    const fs::path file = dir / "defaults.json";
    writeAll(file, "{damaged");
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    qlog::Capture log;
    {
        store::UserDefaults defaults(file);
        defaults.set("runno", 1);
        EXPECT_EQ(defaults.integer("runno"), 1) << "the program goes on with its records in memory";
    }
    fs::permissions(dir, fs::perms::owner_all);
    EXPECT_TRUE(log.contains("changes will not be saved")) << log.text();
    EXPECT_EQ(testenv::readFile(file), "{damaged");
}

TEST(UserDefaultsFile, UnreadableRecordsAreLeftOutAndTheFileAsItWasIsKept) {
    const fs::path dir = testenv::freshDir("badrecord");
    const fs::path file = dir / "defaults.json";
    const std::string head = R"({"good": {"int": 3}, "wrong payload": {"int": "3"}, "untagged": 5,
        "unknown type": {"colour": 1}, "bad base64": {"bytes": "***"}, "bad nested": {"array": [{"int": 1}, 2]},
        "float too large": {"float": 1e300}, "integer too large": {"int": 18446744073709551615},)";
    // Arrays in arrays: 50 levels are read, 20,000 (a damaged or hostile file) are refused without
    // exhausting the stack.
    auto nested = [](int levels) {
        std::string text;
        for (int i = 0; i < levels; ++i) text += R"({"array": [)";
        text += R"({"int": 7})";
        for (int i = 0; i < levels; ++i) text += "]}";
        return text;
    };
    const std::string content = head + R"( "nested 50": )" + nested(50) + R"(, "nested too deeply": )" +
                                nested(20000) + "}";
    writeAll(file, content);
    qlog::Capture log;

    store::UserDefaults defaults(file);
    EXPECT_EQ(defaults.integer("good"), 3);
    EXPECT_TRUE(defaults.array("nested 50"));
    for (const char* key : {"wrong payload", "untagged", "unknown type", "bad base64", "bad nested",
                            "float too large", "integer too large", "nested too deeply"}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(defaults.contains(key));
        EXPECT_TRUE(log.contains(std::string("\"") + key + "\""));
    }
    const auto kept = keptAside(dir);
    ASSERT_EQ(kept.size(), 1u);
    defaults.set("other", 1);
    EXPECT_EQ(testenv::readFile(kept[0]), content);
}

TEST(UserDefaultsFile, WritesLeaveNoTemporaryFiles) {
    const fs::path dir = testenv::freshDir("notemp");
    store::UserDefaults defaults(dir / "defaults.json");
    for (int i = 0; i < 20; ++i) defaults.set("k" + std::to_string(i), i);
    defaults.remove("k3");
    EXPECT_EQ(namesIn(dir), std::vector<std::string>{"defaults.json"});
}

// A save killed mid-write leaves its temporary file; the next start removes it, but not one a writer
// may still be filling, nor other files that only look alike.
TEST(UserDefaultsFile, TemporaryFilesOfKilledSavesGoAtStart) {
    const fs::path dir = testenv::freshDir("staletemp");
    writeAll(dir / "defaults.json", R"({"runno": {"int": 4}})");
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (const char* name : {".defaults.json.tmp-Ab3xQ9", ".defaults.json.tmp-zz", ".other.json.tmp-Ab3xQ9",
                             ".defaults.json.tmp-recent"}) {
        writeAll(dir / name, "half a save");
        if (std::string(name) != ".defaults.json.tmp-recent") fs::last_write_time(dir / name, old);
    }
    qlog::Capture log;
    store::UserDefaults defaults(dir / "defaults.json");
    EXPECT_EQ(defaults.integer("runno"), 4);
    EXPECT_EQ(namesIn(dir), (std::vector<std::string>{".defaults.json.tmp-recent", ".defaults.json.tmp-zz",
                                                      ".other.json.tmp-Ab3xQ9", "defaults.json"}));
    EXPECT_TRUE(log.contains("removed 1 temporary file")) << log.text();
}

TEST(UserDefaultsFile, WritersOnManyThreadsLoseNothing) {
    const fs::path file = testenv::freshDir("threads") / "defaults.json";
    store::UserDefaults defaults(file);
    constexpr int kThreads = 4, kEach = 25;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int k = 0; k < kEach; ++k) {
                const std::string key = "t" + std::to_string(t) + "-" + std::to_string(k);
                defaults.set(key, k);
                EXPECT_EQ(defaults.integer(key), k);
                defaults.set("shared", t);
                (void)defaults.string("shared");
            }
        });
    }
    for (auto& th : threads) th.join();

    store::UserDefaults reopened(file);
    for (int t = 0; t < kThreads; ++t)
        for (int k = 0; k < kEach; ++k)
            EXPECT_EQ(reopened.integer("t" + std::to_string(t) + "-" + std::to_string(k)), k);
    EXPECT_TRUE(reopened.contains("shared"));
    EXPECT_EQ(namesIn(file.parent_path()), std::vector<std::string>{"defaults.json"});
}

TEST(UserDefaultsFile, StandardRecordsLiveInTheConfigFolder) {
    store::UserDefaults& standard = store::UserDefaults::standard();
    EXPECT_EQ(standard.file(), testenv::root() / "config" / "quorvex" / "defaults.json");
    EXPECT_EQ(&standard, &store::UserDefaults::standard());
}

}  // namespace
