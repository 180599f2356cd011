// The records file: types survive a save and load, damage is kept aside, threads may write at once.
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <sstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "platform/core/log.h"
#include "platform/store/user_defaults.h"
#include "support/test_env.h"

namespace {

namespace fs = std::filesystem;
using store::Value;

// The stream is a temporary, so it is flushed and closed when the statement ends, and a store
// opened on the next line sees the whole content. A failed write is not reported.
void writeAll(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

// Directory iteration has no fixed order, so the names are sorted to let tests compare the whole
// list. Names starting with a dot are included, which is how leftover temporary files show up.
std::vector<std::string> namesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Only the prefix is matched, since the store picks the rest of the name. The result is unsorted,
// which is enough for callers that expect exactly one copy.
std::vector<fs::path> keptAside(const fs::path& dir) {
    std::vector<fs::path> kept;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind("defaults.json.corrupt-", 0) == 0) kept.push_back(e.path());
    return kept;
}

// 37 is odd, so i * 37 + 11 modulo 256 takes every byte value once in 256 steps: 11, 48, 85 and so
// on. The sizes 0 to 3 used below cover each way a base64 text can be padded.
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
        // The writing instance is gone before the file is reopened, so everything read below comes
        // from the file and not from memory.
        store::UserDefaults defaults(file);
        for (const auto& [key, value] : written) defaults.set(key, value);
        // Kept out of the map because the loop below compares with ==, and NaN never equals
        // itself.
        defaults.set("not a number", std::numeric_limits<double>::quiet_NaN());
    }
    store::UserDefaults reopened(file);
    for (const auto& [key, value] : written) {
        SCOPED_TRACE(key);
        const auto read = reopened.object(key);
        ASSERT_TRUE(read);
        // The index tells which type the value holds. A whole 3.0 written as a bare 3 could come
        // back as an integer, so the type is checked apart from the value.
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
    // The first instance is still open here, so the changes must have reached the file during set
    // and remove, not when the instance is destroyed.
    store::UserDefaults reopened(file);
    EXPECT_EQ(reopened.integer("runno"), 2);
    EXPECT_FALSE(reopened.contains("gone"));

    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: a regular file with mode
    // 0100600 gives 0600, readable and writable by the owner and closed to everyone else.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the records are the user's own";
}

// Two instances on one folder: a save writes what its instance changed and keeps what the other
// saved meanwhile, removals included, and the saving instance then reads the other's records.
TEST(UserDefaultsFile, TwoInstancesOnOneFileKeepEachOthersChanges) {
    const fs::path file = testenv::freshDir("two-instances") / "defaults.json";
    store::UserDefaults({file}).set("distDict", store::Dictionary{{"distance", "20"}});
    store::UserDefaults({file}).set("gone", "x");
    // Both instances load before either one writes, so b still holds distance 20 and the record
    // "gone" when a changes them. If b then saved all it has in memory, it would undo both of a's
    // changes.
    store::UserDefaults a(file), b(file);
    a.set("distDict", store::Dictionary{{"distance", "33"}});
    a.remove("gone");
    b.set("runno", 5);
    store::UserDefaults reopened(file);
    EXPECT_EQ(*reopened.dictionary("distDict")->at("distance").get<std::string>(), "33");
    EXPECT_EQ(reopened.integer("runno"), 5);
    EXPECT_FALSE(reopened.contains("gone"));
    EXPECT_EQ(*b.dictionary("distDict")->at("distance").get<std::string>(), "33") << "read from the file";
    // When both instances change the same key, the later save wins: b's 12 replaces the 33 that a
    // wrote.
    b.set("distDict", store::Dictionary{{"distance", "12"}});
    EXPECT_EQ(*store::UserDefaults(file).dictionary("distDict")->at("distance").get<std::string>(), "12");
}

// None of these contents holds a single whole record, so there is nothing to rescue and the store
// starts empty. A file of zero bytes counts as damaged too and gets its own copy.
TEST(UserDefaultsFile, DamagedFileIsKeptAsideLoggedAndRecordsStartEmpty) {
    struct Case {
        const char* label;
        std::string content;
    };
    const Case cases[] = {
        {"garbage", "\x01\x02 not json \xff"},
        {"cut inside the first record", R"({"runno": {"int)"},
        {"array at the top", R"([{"int": 3}])"},
        {"number at the top", "42"},
        {"empty file", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path dir = testenv::freshDir("damaged");
        const fs::path file = dir / "defaults.json";
        writeAll(file, c.content);
        // The capture has to exist before the store, because loading happens in the constructor
        // and that is when the damage is logged.
        qlog::Capture log;

        store::UserDefaults defaults(file);
        EXPECT_FALSE(defaults.contains("runno"));
        EXPECT_TRUE(log.contains(file.string())) << log.text();
        EXPECT_TRUE(log.contains("kept as")) << log.text();

        const auto kept = keptAside(dir);
        // The lines below index kept[0], so a missing copy must end the test here.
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
    // A file cannot take the place of a folder, so this save works only if the folder was really
    // moved away and not just reported.
    defaults.set("runno", 1);
    EXPECT_EQ(store::UserDefaults(file).integer("runno"), 1);
}

TEST(UserDefaultsFile, FileWithoutReadPermissionIsKeptAside) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
    const fs::path dir = testenv::freshDir("noperm");
    const fs::path file = dir / "defaults.json";
    writeAll(file, R"({"runno": {"int": 3}})");
    // Renaming needs write permission on the folder, not on the file, so the store can still move
    // aside a file it cannot open. The content is valid, which shows that the lack of access alone
    // is enough to set it aside.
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
    // Without write permission the folder still lets the file be opened and read, but refuses to
    // rename it or to create another beside it. The damage is therefore found while the move
    // fails.
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    qlog::Capture log;
    {
        store::UserDefaults defaults(file);
        defaults.set("runno", 1);
        EXPECT_EQ(defaults.integer("runno"), 1) << "the program goes on with its records in memory";
    }
    // Restored only after the instance is gone, so it has no moment in which it could write to the
    // folder. The folder also needs this permission back before its content can be removed.
    fs::permissions(dir, fs::perms::owner_all);
    EXPECT_TRUE(log.contains("changes will not be saved")) << log.text();
    EXPECT_EQ(testenv::readFile(file), "{damaged");
}

TEST(UserDefaultsFile, UnreadableRecordsAreLeftOutAndTheFileAsItWasIsKept) {
    const fs::path dir = testenv::freshDir("badrecord");
    const fs::path file = dir / "defaults.json";
    // The syntax is valid throughout, so each record is judged alone and fails for its own reason:
    // 1e300 is beyond the float range of about 3.4e38, and 18446744073709551615 is 2^64 - 1, twice
    // what a signed 64-bit integer holds. The trailing comma lets the nested records follow.
    const std::string head = R"({"good": {"int": 3}, "wrong payload": {"int": "3"}, "untagged": 5,
        "unknown type": {"colour": 1}, "bad base64": {"bytes": "***"}, "bad nested": {"array": [{"int": 1}, 2]},
        "float too large": {"float": 1e300}, "integer too large": {"int": 18446744073709551615},)";
    // Arrays in arrays: 50 levels are read, 20,000 (a damaged or hostile file) are refused without
    // exhausting the stack.
    auto nested = [](int levels) {
        // Two levels, for example, give {"array": [{"array": [{"int": 7}]}]}: the openings, one
        // integer in the middle, then as many closings.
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
        // The key is searched with its quotation marks, so that it cannot match as part of some
        // other word in the log.
        EXPECT_TRUE(log.contains(std::string("\"") + key + "\""));
    }
    const auto kept = keptAside(dir);
    ASSERT_EQ(kept.size(), 1u);
    defaults.set("other", 1);
    EXPECT_EQ(testenv::readFile(kept[0]), content);
}

// Records as the program keeps them: a few settings, and a results log of four entries.
store::Dictionary logEntry(const std::string& speed) {
    // The speed is the one field that differs between entries, so tests can find an entry in the
    // file by searching for its speed.
    return {{"day", Value("Dec 17, 2026")}, {"hour", Value("10:00:00 PM")}, {"speed", Value(speed)},
            {"speedUnit", Value("m/s")}, {"image", Value("")}, {"tracking", Value("1.2")}};
}
// The order matters twice: tests take the log as element 1, and the cut files count on distDict
// standing before the log and runno after it. The list is static, so begin() and end() from two
// separate calls belong to the same vector.
const std::vector<std::pair<std::string, Value>>& sampleRecords() {
    static const std::vector<std::pair<std::string, Value>> records = {
        {"distDict", Value(store::Dictionary{{"distance", Value(12.5f)}, {"unit", Value("m")}})},
        {"liveLog", Value(store::Array{Value(logEntry("5.84")), Value(logEntry("6.1")), Value(logEntry("7.25")),
                                       Value(logEntry("8"))})},
        {"runno", Value(7)},
        {"setupLiveSpeed", Value(R"({"speedBtn":1,"speedUnit":"km/h"})")},
        {"version", Value(1220)},
    };
    return records;
}
// The file is read while the store is still open, which works because each set has already been
// written when it returns.
std::string sampleFile(const fs::path& file) {
    store::UserDefaults defaults(file);
    for (const auto& [key, value] : sampleRecords()) defaults.set(key, value);
    return testenv::readFile(file);
}
// A missing log and an empty one both count as 0, so a case that loses the whole log can use the
// same check as the others.
size_t logSize(const store::UserDefaults& defaults) {
    const auto log = defaults.array("liveLog");
    return log ? log->size() : 0;
}

// A file cut short or garbled loses only what the damage touched: the records still whole are kept (a
// log keeps its whole entries), the file as it was is kept beside it, damage() says so for the
// start-up, and the next start finds the kept records saved.
TEST(UserDefaultsFile, DamagedFileKeepsWhatCanStillBeRead) {
    const std::string good = sampleFile(testenv::freshDir("sample") / "defaults.json");
    const size_t logAt = good.find("\"liveLog\""), thirdEntry = good.find("7.25");
    // The edits below calculate with this offset, so the search must have succeeded before they
    // run.
    ASSERT_NE(thirdEntry, std::string::npos);
    struct Case {
        const char* label;
        std::string content;
        std::vector<std::string> kept;  // records read back unchanged
        size_t logEntries;              // whole entries kept of the four
    };
    std::string syntax = good, garbled = good;
    // The nearest colon before the speed is the one between its type tag and its text, so the
    // entry becomes something like {"text"; "7.25"}.
    syntax[good.rfind(':', thirdEntry)] = ';';  // one syntax error inside the third entry
    // The bytes run from 0x80 to 0xB1. In UTF-8 these may only continue a character, never start
    // one, so the 40 of them are invalid as text as well as JSON, and they also cover the quotes
    // and braces after the speed.
    for (size_t i = thirdEntry; i < thirdEntry + 40; ++i) garbled[i] = char(0x80 + i % 50);
    // A list is kept up to the break, so damage in the third entry leaves 2 entries, and the
    // fourth goes with it. Reading picks up again at the next record, which is why runno and those
    // after it survive. Cutting three characters into "runno" leaves no usable key, so that record
    // is lost while the log before it is whole.
    const Case cases[] = {
        {"cut inside the log", good.substr(0, thirdEntry), {"distDict"}, 2},
        {"cut after the log", good.substr(0, good.find("\"runno\"") + 3), {"distDict", "liveLog"}, 4},
        {"one syntax error in an entry", syntax, {"distDict", "runno", "setupLiveSpeed", "version"}, 2},
        {"garbled bytes in an entry", garbled, {"distDict", "runno", "setupLiveSpeed", "version"}, 2},
        {"a stray byte first", "x" + good, {"distDict", "liveLog", "runno", "setupLiveSpeed", "version"}, 4},
        {"cut before the log", good.substr(0, logAt), {"distDict"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path dir = testenv::freshDir("salvage");
        const fs::path file = dir / "defaults.json";
        writeAll(file, c.content);
        {
            qlog::Capture log;
            store::UserDefaults defaults(file);
            for (const std::string& key : c.kept) {
                // The log may come back shorter than the sample, so it cannot be compared as a
                // whole; its entries are checked one by one below.
                if (key == "liveLog") continue;
                ASSERT_TRUE(defaults.object(key)) << key;
                EXPECT_TRUE(*defaults.object(key) == std::find_if(sampleRecords().begin(), sampleRecords().end(),
                                                                  [&](const auto& r) { return r.first == key; })
                                                          ->second)
                    << key;
            }
            EXPECT_EQ(defaults.contains("runno"),
                      std::find(c.kept.begin(), c.kept.end(), "runno") != c.kept.end());
            // The loop below indexes the log up to this count, so a shorter log must stop the test
            // first.
            ASSERT_EQ(logSize(defaults), c.logEntries);
            for (size_t i = 0; i < c.logEntries; ++i)
                EXPECT_TRUE((*defaults.array("liveLog"))[i] == std::get<store::Array>(sampleRecords()[1].second.storage)[i]);
            const store::LoadDamage damage = defaults.damage();
            EXPECT_TRUE(damage.damaged());
            EXPECT_NE(damage.reason.find(file.string()), std::string::npos) << damage.reason;
            ASSERT_TRUE(damage.copy);
            EXPECT_EQ(keptAside(dir), std::vector<fs::path>{*damage.copy});
            EXPECT_EQ(testenv::readFile(*damage.copy), c.content);
            EXPECT_TRUE(log.contains(damage.copy->string())) << log.text();
        }
        // No set was called in the block above, so a clean second load shows that the first one
        // saved the rescued records itself. The single copy still there shows that this load set
        // nothing more aside.
        store::UserDefaults again(file);
        EXPECT_FALSE(again.damage().damaged()) << again.damage().reason;
        EXPECT_EQ(logSize(again), c.logEntries);
        EXPECT_EQ(keptAside(dir).size(), 1u);
    }
}

// One unreadable entry of a list of entries (the results log) costs that entry alone, counted for the
// user; the next change keeps the good entries. A list that is not one of entries is still read whole.
TEST(UserDefaultsFile, ADamagedEntryCostsOnlyItself) {
    // The quoted speed is found first, then the closest braces around it, which enclose just the
    // tagged value and not the whole entry.
    const std::string good = sampleFile(testenv::freshDir("entries") / "defaults.json");
    // The second entry's speed, {"text": "6.1"} as the file lays it out, replaced.
    const size_t at = good.find(R"("6.1")"), open = good.rfind('{', at), close = good.find('}', at);
    ASSERT_NE(at, std::string::npos);
    // The length close + 1 - open takes in both braces. The lambda returns a copy of its local
    // text, although replace itself returns a reference.
    auto replaced = [&](const std::string& with) {
        std::string text = good;
        return text.replace(open, close + 1 - open, with);
    };
    struct Case {
        const char* label;
        std::string content;
    };
    const Case cases[] = {
        {"a number where text belongs", replaced(R"({"text": 6.1})")},
        {"an unknown type", replaced(R"({"colour": "6.1"})")},
        {"an untagged value", replaced("6.1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path dir = testenv::freshDir("entry");
        const fs::path file = dir / "defaults.json";
        writeAll(file, c.content);
        {
            store::UserDefaults defaults(file);
            // The list closes up over the lost entry: 3 remain, and what was the third entry now
            // stands at index 1.
            ASSERT_EQ(logSize(defaults), 3u);
            const auto& all = std::get<store::Array>(sampleRecords()[1].second.storage);
            EXPECT_TRUE((*defaults.array("liveLog"))[0] == all[0]);
            EXPECT_TRUE((*defaults.array("liveLog"))[1] == all[2]);
            EXPECT_EQ(defaults.integer("runno"), 7);
            const store::LoadDamage damage = defaults.damage();
            // The loss is counted under the record's key as one entry. The record itself survived,
            // so it must not be listed among those left out.
            EXPECT_EQ(damage.entriesLeftOut, (std::map<std::string, size_t>{{"liveLog", 1}}));
            EXPECT_TRUE(damage.recordsLeftOut.empty());
            ASSERT_TRUE(damage.copy);
            EXPECT_EQ(testenv::readFile(*damage.copy), c.content);
            store::Array log = *defaults.array("liveLog");
            log.push_back(Value(logEntry("9")));
            EXPECT_TRUE(defaults.set("liveLog", log));
        }
        // Three rescued entries and the one just added. The damaged entry lives on only in the
        // copy.
        EXPECT_EQ(logSize(store::UserDefaults(file)), 4u);
    }
    // A list whose readable elements are not all entries means something by position: left out whole.
    const fs::path file = testenv::freshDir("positional") / "defaults.json";
    writeAll(file, R"({"midPos": {"array": [{"float": 1}, {"float": "x"}, {"float": 3}]}, "runno": {"int": 2}})");
    store::UserDefaults defaults(file);
    EXPECT_FALSE(defaults.contains("midPos"));
    // Dropping just the bad element would move 3 from index 2 to index 1 and change its meaning,
    // so the whole record goes and is named here, not counted as a lost entry.
    EXPECT_EQ(defaults.damage().recordsLeftOut, std::vector<std::string>{"midPos"});
    EXPECT_EQ(defaults.integer("runno"), 2);
}

// A small file system of its own, to fill up; only where mounting is allowed (the superuser).
class SmallDisk {
public:
    // The folder must already exist, and whatever it holds is hidden while the file system is
    // mounted over it. Without the right to mount, the call fails and mounted() stays false, which
    // lets the test pass over this fault.
    explicit SmallDisk(const fs::path& at) : at_(at) {
        mounted_ = ::mount("tmpfs", at.c_str(), "tmpfs", 0, "size=64k") == 0;
    }
    ~SmallDisk() {
        // A lazy unmount takes the file system out of the folder tree at once, even if something
        // still has a file open on it, where a plain unmount would fail as busy.
        if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    // Remounting raises the limit from 64 KB to 4 MB and keeps the files already there, so the
    // store meets the same folder with more room.
    bool grow() { return ::mount("tmpfs", at_.c_str(), "tmpfs", MS_REMOUNT, "size=4m") == 0; }

private:
    fs::path at_;
    bool mounted_ = false;
};

// A save the disk refuses says what was not saved, where and why; what was changed stays in memory
// and is written with the next change once the disk takes it again. Every fault goes through the
// real file layer: a full disk, a folder without write permission, the folder replaced by a file.
TEST(UserDefaultsFile, AFailedSaveIsReportedAndRetriedWithTheNextChange) {
    struct Fault {
        const char* label;
        std::function<bool(const fs::path& dir)> begin;  // false: not possible here
        std::function<void(const fs::path& dir)> end;
        const char* why;
    };
    std::unique_ptr<SmallDisk> disk;
    const Fault faults[] = {
        {"a full disk",
         [&](const fs::path& dir) {
             disk = std::make_unique<SmallDisk>(dir);
             return disk->mounted();
         },
         [&](const fs::path&) { ASSERT_TRUE(disk->grow()); }, "No space left on device"},
        {"a read-only folder",
         [](const fs::path& dir) {
             if (::geteuid() == 0) return false;  // permissions do not bind the superuser
             fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
             return true;
         },
         [](const fs::path& dir) { fs::permissions(dir, fs::perms::owner_all); }, "Permission denied"},
        {"the folder replaced by a file",
         [](const fs::path& dir) {
             // Every path below dir now runs through a plain file, which the system refuses with
             // "Not a directory". Permissions play no part, so this fault works for any user.
             fs::rename(dir, dir.string() + "-moved");
             writeAll(dir, "not a folder");
             return true;
         },
         [](const fs::path& dir) {
             fs::remove(dir);
             fs::rename(dir.string() + "-moved", dir);
         },
         "Not a directory"},
    };
    int tried = 0;
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.label);
        const fs::path dir = testenv::freshDir("faulty") / "config";
        fs::create_directory(dir);
        const fs::path file = dir / "defaults.json";
        // Declared outside the block so that it outlives the store, whose listener writes into it
        // by reference.
        std::vector<store::SaveResult> told;
        {
            // The store opens while the folder is still sound, so loading finds nothing wrong and
            // the fault hits only the saves.
            store::UserDefaults defaults(file);
            if (!fault.begin(dir)) continue;
            ++tried;
            defaults.setSaveListener([&](const store::SaveResult& r) { told.push_back(r); });
            if (disk) {
                ASSERT_TRUE(defaults.set("runno", 7)) << "a small change still fits";
            }
            // The keys and texts of one entry come to more than 50 bytes, so 2000 entries need
            // over 100,000 bytes and cannot fit on a disk of 64 KB, yet they fit easily once it
            // has grown to 4 MB.
            const store::SaveResult first = defaults.set("liveLog", Value(store::Array(2000, Value(logEntry("5.84")))));
            EXPECT_FALSE(first);
            EXPECT_NE(first.error.find(dir.string()), std::string::npos) << first.error;
            EXPECT_NE(first.error.find(fault.why), std::string::npos) << first.error;
            EXPECT_EQ(first.unsavedKeys, std::vector<std::string>{"liveLog"});
            const store::SaveResult second = defaults.set("distDict", Value(store::Dictionary{{"distance", Value(20.0f)}}));
            EXPECT_FALSE(second);
            // The list covers everything still waiting, not just the latest change, and comes in
            // key order: distDict stands first although liveLog failed before it.
            EXPECT_EQ(second.unsavedKeys, (std::vector<std::string>{"distDict", "liveLog"}));
            EXPECT_EQ(logSize(defaults), 2000u) << "kept in memory";
            ASSERT_FALSE(told.empty());
            EXPECT_EQ(told.back().unsavedKeys, second.unsavedKeys);

            fault.end(dir);
            // Ending the fault writes nothing by itself. It is this unrelated change that carries
            // the two waiting records to the disk with it.
            const store::SaveResult retried = defaults.set("version", 1220);
            EXPECT_TRUE(retried) << retried.error;
            EXPECT_TRUE(retried.unsavedKeys.empty());
            // The listener hears of the success as well, so whoever shows a warning after a failed
            // save learns when it no longer holds.
            EXPECT_TRUE(told.back());
        }
        const store::UserDefaults reread(file);
        EXPECT_EQ(logSize(reread), 2000u);
        EXPECT_TRUE(reread.dictionary("distDict"));
        EXPECT_EQ(reread.integer("version"), 1220);
        disk.reset();
    }
    EXPECT_GE(tried, 2) << "a full disk needs the superuser, a read-only folder anyone else";

    // A file where the folder should be when the records are first read is no damaged records file:
    // nothing is set aside, and saves go through once the folder is back.
    const fs::path dir = testenv::freshDir("notafolder") / "config";
    writeAll(dir, "not a folder");
    store::UserDefaults defaults(dir / "defaults.json");
    EXPECT_FALSE(defaults.damage().damaged()) << defaults.damage().reason;
    EXPECT_FALSE(defaults.set("runno", 1));
    // Only the file in the way is removed and no folder is made, so the next save has to create
    // it.
    fs::remove(dir);
    EXPECT_TRUE(defaults.set("version", 1220));
    // The refused runno was written together with version, without being set a second time.
    EXPECT_EQ(store::UserDefaults(dir / "defaults.json").integer("runno"), 1);
}

TEST(UserDefaultsFile, WritesLeaveNoTemporaryFiles) {
    const fs::path dir = testenv::freshDir("notemp");
    store::UserDefaults defaults(dir / "defaults.json");
    for (int i = 0; i < 20; ++i) defaults.set("k" + std::to_string(i), i);
    defaults.remove("k3");
    // Comparing the full listing catches any leftover, hidden ones too, after 20 saves and a
    // removal.
    EXPECT_EQ(namesIn(dir), std::vector<std::string>{"defaults.json"});
}

// A save killed mid-write leaves its temporary file; the next start removes it, but not one a writer
// may still be filling, nor other files that only look alike.
TEST(UserDefaultsFile, TemporaryFilesOfKilledSavesGoAtStart) {
    const fs::path dir = testenv::freshDir("staletemp");
    writeAll(dir / "defaults.json", R"({"runno": {"int": 4}})");
    // An hour is old enough to count as abandoned. "recent" has six characters just like "Ab3xQ9",
    // so its fresh time is all that protects it, while "zz" and the file of another name stay
    // despite their age.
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
        // The thread number is captured by value because the loop changes t while the threads run.
        // The store is captured by reference, since sharing one instance is the point of the test.
        threads.emplace_back([&, t] {
            for (int k = 0; k < kEach; ++k) {
                // Each thread has its own 25 keys, 100 in all, so a value read back wrong or
                // missing means that another thread's save has displaced it.
                const std::string key = "t" + std::to_string(t) + "-" + std::to_string(k);
                defaults.set(key, k);
                EXPECT_EQ(defaults.integer(key), k);
                defaults.set("shared", t);
                (void)defaults.string("shared");
            }
        });
    }
    // The threads use local variables of this test, so they must all end before the file is
    // checked and the test returns.
    for (auto& th : threads) th.join();

    store::UserDefaults reopened(file);
    for (int t = 0; t < kThreads; ++t)
        for (int k = 0; k < kEach; ++k)
            EXPECT_EQ(reopened.integer("t" + std::to_string(t) + "-" + std::to_string(k)), k);
    // Any of the four threads may have written last, so the value is open and only the key's
    // presence can be checked.
    EXPECT_TRUE(reopened.contains("shared"));
    EXPECT_EQ(namesIn(file.parent_path()), std::vector<std::string>{"defaults.json"});
}

TEST(UserDefaultsFile, StandardRecordsLiveInTheConfigFolder) {
    store::UserDefaults& standard = store::UserDefaults::standard();
    EXPECT_EQ(standard.file(), testenv::root() / "config" / "quorvex" / "defaults.json");
    // Repeated calls must give the same object, so that all users of the standard records share
    // one copy in memory.
    EXPECT_EQ(&standard, &store::UserDefaults::standard());
}

}  // namespace
