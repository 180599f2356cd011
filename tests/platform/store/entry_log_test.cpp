#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/store/entry_log.h"
#include "platform/store/user_defaults.h"
#include "platform/store/value_json.h"
#include "support/test_env.h"
#include "numbered_entry.h"

namespace {

namespace fs = std::filesystem;
using store::Array;
using store::Dictionary;
using store::EntryLog;
using store::Value;

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A child process that runs `work` and writes a count to `report` whenever it wants the parent to
// know how far it got; killed by the parent, it never returns.
struct Child {
    pid_t pid = -1;
    int report = -1;

    template <typename Work>
    explicit Child(Work work) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            work(fds[1]);
            ::_exit(0);
        }
        ::close(fds[1]);
        report = fds[0];
    }
    // The last count reported once at least `atLeast` has come; -1 when the child ended first.
    long waitFor(long atLeast) const {
        long last = -1;
        while (last < atLeast) {
            long n = 0;
            if (::read(report, &n, sizeof n) != sizeof n) return -1;
            last = n;
        }
        return last;
    }
    // Kills it; the last count it reported, `last` when none came after it.
    long kill(long last = -1) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        long n = 0;
        while (::read(report, &n, sizeof n) == sizeof n) last = n;
        ::close(report);
        return last;
    }
};

void tell(int fd, long n) { (void)!::write(fd, &n, sizeof n); }

// Killed at random points while appending, the log holds every entry it had said was written, in
// order, whole, and at most the one under way besides; and it takes new entries afterwards.
TEST(EntryLogKills, AKillDuringAnAppendLosesNothingWritten) {
    const fs::path file = testenv::freshDir("entrylog-kill") / "liveLog.sqlite";
    std::mt19937 random(29);
    size_t logged = 0;
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Child child([&](int report) {
            EntryLog log(file, "liveLog", {});
            for (size_t n = logged;; ++n) {
                log.append(numbered(n));
                if (!log.flush()) return;
                tell(report, long(n + 1));
            }
        });
        ASSERT_GT(child.pid, 0);
        const long reached = child.waitFor(long(logged) + 1 + long(random() % 40));
        // Somewhere in the next append: anywhere from queueing it to its commit.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
        const long written = child.kill(reached);
        ASSERT_GT(written, 0);

        EntryLog log(file, "liveLog", {});
        const Array entries = log.entries();
        ASSERT_GE(entries.size(), size_t(written));
        ASSERT_LE(entries.size(), size_t(written) + 1);
        for (size_t i = 0; i < entries.size(); ++i) ASSERT_TRUE(entries[i] == numbered(i)) << i;
        EXPECT_FALSE(log.damage().damaged());
        logged = entries.size();
    }
    {
        EntryLog log(file, "liveLog", {});
        log.append(numbered(logged));
        EXPECT_TRUE(log.flush());
    }
    EXPECT_EQ(EntryLog(file, "liveLog", {}).entries().size(), logged + 1);
}

// A log file that is not a readable log is kept aside as it was; what can still be read goes into a
// new log, which takes entries as before.
TEST(EntryLogDamage, ADamagedFileIsKeptAsideAndWhatCanBeReadIsKept) {
    const struct {
        const char* name;
        std::function<void(const fs::path&)> damage;
    } cases[] = {
        {"random bytes",
         [](const fs::path& f) {
             std::mt19937 random(7);
             std::string bytes(40000, '\0');
             for (char& c : bytes) c = char(random());
             std::ofstream(f, std::ios::binary | std::ios::trunc) << bytes;
         }},
        {"a text file", [](const fs::path& f) { std::ofstream(f, std::ios::trunc) << "{\"liveLog\": []}"; }},
        {"cut at half its length",
         [](const fs::path& f) { fs::resize_file(f, fs::file_size(f) / 2); }},
        {"its header overwritten",
         [](const fs::path& f) {
             std::fstream io(f, std::ios::binary | std::ios::in | std::ios::out);
             io.seekp(0);
             io << std::string(100, 'Z');
         }},
        {"a page in the middle overwritten",
         [](const fs::path& f) {
             std::fstream io(f, std::ios::binary | std::ios::in | std::ios::out);
             io.seekp(std::streamoff(fs::file_size(f) / 2));
             io << std::string(4096, '\x5a');
         }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const fs::path file = testenv::freshDir("entrylog-damage") / "liveLog.sqlite";
        {
            EntryLog log(file, "liveLog", {});
            for (size_t n = 0; n < 300; ++n) log.append(numbered(n));
            ASSERT_TRUE(log.flush());
        }
        ASSERT_FALSE(fs::exists(file.string() + "-wal") && fs::file_size(file.string() + "-wal") > 0)
            << "closed: everything is in the file itself";
        k.damage(file);
        const std::string damaged = readFile(file);

        EntryLog log(file, "liveLog", {});
        const Array entries = log.entries();
        const store::LoadDamage damage = log.damage();
        ASSERT_TRUE(damage.damaged());
        EXPECT_NE(damage.reason.find(file.string()), std::string::npos) << damage.reason;
        ASSERT_TRUE(damage.copy);
        EXPECT_EQ(readFile(*damage.copy), damaged) << "the file as it was";
        // What was read is the log's entries as they were, in order.
        size_t next = 0;
        for (const Value& entry : entries) {
            while (next < 300 && !(entry == numbered(next))) ++next;
            EXPECT_LT(next, 300u) << "an entry that was never logged";
            ++next;
        }

        log.append(numbered(1000));
        EXPECT_TRUE(log.flush());
        const Array after = EntryLog(file, "liveLog", {}).entries();
        ASSERT_EQ(after.size(), entries.size() + 1);
        EXPECT_TRUE(after.back() == numbered(1000));
        EXPECT_FALSE(EntryLog(file, "liveLog", {}).damage().damaged());
    }
}

// A damaged log beside an older version's log in the records: the older entries come first, then
// what could be read of the damaged log, in its order.
TEST(EntryLogDamage, WhatIsReadOfADamagedLogFollowsTheOlderLog) {
    const fs::path dir = testenv::freshDir("entrylog-damage-older");
    {
        EntryLog log(dir / "liveLog.sqlite", "liveLog", {});
        for (size_t n = 0; n < 300; ++n) log.append(numbered(n));
        ASSERT_TRUE(log.flush());
    }
    {
        std::fstream io(dir / "liveLog.sqlite", std::ios::binary | std::ios::in | std::ios::out);
        io.seekp(std::streamoff(fs::file_size(dir / "liveLog.sqlite") * 3 / 4));
        io << std::string(4096, '\x5a');
    }
    const Array older{numbered(1000), numbered(1001)};
    store::UserDefaults(dir / "defaults.json").set("liveLog", Value(older));

    store::UserDefaults defaults(dir / "defaults.json");
    const Array entries = defaults.log("liveLog").entries();
    ASSERT_TRUE(defaults.log("liveLog").damage().damaged());
    ASSERT_GT(entries.size(), 2u) << "some of the damaged log can be read";
    EXPECT_TRUE(entries[0] == older[0]);
    EXPECT_TRUE(entries[1] == older[1]);
    size_t next = 0;
    for (size_t i = 2; i < entries.size(); ++i) {
        while (next < 300 && !(entries[i] == numbered(next))) ++next;
        ASSERT_LT(next, 300u) << "entry " << i << " out of order or never logged";
        ++next;
    }
    EXPECT_FALSE(defaults.contains("liveLog"));
}

// The log as older versions kept it, a "liveLog" list in defaults.json, with a damaged element and
// a text that is not UTF-8: read the same, moved into the log once, and gone from the records only
// when the log holds it.
class EntryLogAdoption : public ::testing::Test {
protected:
    static Array oldLog(size_t size) {
        Array log;
        for (size_t n = 0; n < size; ++n) log.push_back(numbered(n));
        log.insert(log.begin() + 1, Value(int64_t{7}));
        log.insert(log.begin() + 2, Dictionary{{"speed", Value(5.5)}, {"day", "Dec 17, 2026"}});
        log.push_back(Dictionary{{"speed", "6.1"}, {"image", std::string("IMG_\xff\xfe.jpg")}, {"distance", "12"}});
        return log;
    }
    // A records file of an older version: the log and two other records.
    static fs::path olderFolder(const char* name, const Array& log) {
        const fs::path dir = testenv::freshDir(name);
        store::UserDefaults defaults(dir / "defaults.json");
        defaults.set("runno", Value(int64_t{3}));
        defaults.set("liveLog", Value(log));
        defaults.set("distDict", Dictionary{{"distance", "12.5"}});
        return dir;
    }
};

TEST_F(EntryLogAdoption, TheOldLogMovesOverOnceAndReadsTheSame) {
    const Array log = oldLog(50);
    const fs::path dir = olderFolder("adopt", log);
    {
        store::UserDefaults defaults(dir / "defaults.json");
        EXPECT_TRUE(Value(defaults.log("liveLog").entries()) == Value(log));
        EXPECT_FALSE(defaults.contains("liveLog"));
        EXPECT_EQ(defaults.integer("runno"), 3);
        defaults.log("liveLog").append(numbered(99));
    }
    store::UserDefaults reopened(dir / "defaults.json");
    EXPECT_FALSE(reopened.contains("liveLog"));
    Array expected = log;
    expected.push_back(numbered(99));
    EXPECT_TRUE(Value(reopened.log("liveLog").entries()) == Value(expected)) << "not copied twice";
}

// Killed after the log holds the copy but before the records lost it: the next start removes it
// from the records and copies nothing again.
TEST_F(EntryLogAdoption, ACopyMadeBeforeAKillIsNotMadeTwice) {
    const Array log = oldLog(5);
    const fs::path dir = olderFolder("adopt-twice", log);
    { EXPECT_EQ(store::UserDefaults(dir / "defaults.json").log("liveLog").entries().size(), log.size()); }
    store::UserDefaults(dir / "defaults.json").set("liveLog", Value(log));  // as before the removal
    store::UserDefaults defaults(dir / "defaults.json");
    EXPECT_TRUE(Value(defaults.log("liveLog").entries()) == Value(log));
    EXPECT_FALSE(defaults.contains("liveLog"));
}

// Killed at random points of the move: every start after it sees the whole old log exactly once.
TEST_F(EntryLogAdoption, AKillDuringTheMoveLosesAndDoublesNothing) {
    const Array log = oldLog(20000);
    const fs::path original = olderFolder("adopt-kill", log);
    std::mt19937 random(5);
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const fs::path dir = testenv::freshDir("adopt-kill-round");
        fs::copy_file(original / "defaults.json", dir / "defaults.json");
        Child child([&](int report) {
            tell(report, 1);
            store::UserDefaults defaults(dir / "defaults.json");
            defaults.log("liveLog");
            tell(report, 2);
        });
        ASSERT_GT(child.pid, 0);
        ASSERT_EQ(child.waitFor(1), 1);
        // The move of 20,000 entries takes some tens of milliseconds; the kill falls anywhere in it,
        // or after it.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 150000));
        child.kill();

        store::UserDefaults defaults(dir / "defaults.json");
        EXPECT_TRUE(Value(defaults.log("liveLog").entries()) == Value(log));
        EXPECT_FALSE(defaults.contains("liveLog"));
        EXPECT_EQ(defaults.integer("runno"), 3);
    }
}

// A folder the log cannot be made in: the old log stays in the records and is still read, new
// entries are kept in memory and told, and all of it reaches the log once the folder is back.
TEST_F(EntryLogAdoption, AFailedMoveKeepsTheOldLogWhereItWas) {
    const Array log = oldLog(3);
    const fs::path dir = olderFolder("adopt-blocked", log);
    store::UserDefaults defaults(dir / "defaults.json");
    fs::create_directory(dir / "liveLog.sqlite");  // where the log's file should go
    std::vector<store::SaveResult> told;
    std::mutex toldMutex;
    defaults.setSaveListener([&](const store::SaveResult& r) {
        std::lock_guard lock(toldMutex);
        told.push_back(r);
    });
    EntryLog& entries = defaults.log("liveLog");
    EXPECT_TRUE(Value(entries.entries()) == Value(log));
    EXPECT_TRUE(defaults.contains("liveLog"));
    entries.append(numbered(99));
    const store::SaveResult failed = entries.flush();
    EXPECT_FALSE(failed);
    EXPECT_EQ(failed.unsavedKeys, std::vector<std::string>{"liveLog"});
    EXPECT_NE(failed.error.find((dir / "liveLog.sqlite").string()), std::string::npos) << failed.error;
    {
        std::lock_guard lock(toldMutex);
        ASSERT_FALSE(told.empty());
        EXPECT_EQ(told.back().error, failed.error);
    }
    Array expected = log;
    expected.push_back(numbered(99));
    EXPECT_TRUE(Value(entries.entries()) == Value(expected));

    fs::remove(dir / "liveLog.sqlite");
    entries.append(numbered(100));
    EXPECT_TRUE(entries.flush());
    EXPECT_FALSE(defaults.contains("liveLog"));
    expected.push_back(numbered(100));
    defaults.setSaveListener({});
    EXPECT_TRUE(Value(EntryLog(dir / "liveLog.sqlite", "liveLog", {}).entries()) == Value(expected));
}

// Changes from several threads are written one at a time, each whole; readers meanwhile see a log
// that only grows.
TEST(EntryLogThreads, WritersAndReadersOnManyThreads) {
    EntryLog log(testenv::freshDir("entrylog-threads") / "liveLog.sqlite", "liveLog", {});
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&log, t] {
            for (size_t n = 0; n < 25; ++n) log.append(numbered(size_t(t) * 1000 + n));
        });
    size_t seen = 0;
    threads.emplace_back([&] {
        for (int i = 0; i < 20; ++i) {
            const size_t now = log.entries().size();
            EXPECT_GE(now, seen);
            seen = now;
        }
    });
    for (auto& t : threads) t.join();
    EXPECT_TRUE(log.flush());
    const Array entries = log.entries();
    ASSERT_EQ(entries.size(), 100u);
    // Each writer's entries in the order it made them.
    for (int t = 0; t < 4; ++t) {
        size_t next = 0;
        for (const Value& e : entries)
            if (e == numbered(size_t(t) * 1000 + next)) ++next;
        EXPECT_EQ(next, 25u) << "writer " << t;
    }
}

}  // namespace
