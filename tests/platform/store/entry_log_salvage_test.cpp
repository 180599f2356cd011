// The results log under damaged, foreign and locked files: what is kept, what is said, what is lost.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <linux/fs.h>
#include <set>
#include <sqlite3.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/store/entry_log.h"
#include "platform/store/user_defaults.h"
#include "support/test_env.h"
#include "numbered_entry.h"

namespace entry_log_salvage {

namespace fs = std::filesystem;
using store::Array;
using store::Dictionary;
using store::EntryLog;
using store::Value;

// A closed log of `entries` entries, written in one go (as a log older versions kept in the records
// is taken over).
fs::path logOf(const char* name, size_t entries) {
    const fs::path dir = testenv::freshDir(name);
    Array log;
    for (size_t n = 0; n < entries; ++n) log.push_back(numbered(n));
    store::UserDefaults defaults(dir / "defaults.json");
    defaults.set("liveLog", Value(std::move(log)));
    EXPECT_EQ(defaults.log("liveLog").entries().size(), entries);
    return dir / "liveLog.sqlite";
}

void overwrite(const fs::path& file, size_t at, const std::string& bytes) {
    std::fstream io(file, std::ios::binary | std::ios::in | std::ios::out);
    io.seekp(std::streamoff(at));
    io << bytes;
}

// The numbers of the entries in `log`; fails on an entry logged twice or never.
std::vector<size_t> numbersIn(const Array& log) {
    std::vector<size_t> out;
    std::set<size_t> seen;
    for (const Value& v : log) {
        const std::string* n = v.get<Dictionary>() ? v.get<Dictionary>()->at("n").get<std::string>() : nullptr;
        EXPECT_TRUE(n);
        if (!n) continue;
        out.push_back(std::stoul(*n));
        EXPECT_TRUE(seen.insert(out.back()).second) << "entry " << *n << " twice";
        EXPECT_TRUE(v == numbered(out.back()));
    }
    EXPECT_TRUE(std::is_sorted(out.begin(), out.end()));
    return out;
}

// The page numbers (from 1) of the table leaf pages of a 4096-byte-page file.
std::vector<size_t> leafPages(const std::string& bytes) {
    std::vector<size_t> out;
    for (size_t page = 2; page * 4096 <= bytes.size(); ++page)
        if (uint8_t(bytes[(page - 1) * 4096]) == 0x0d) out.push_back(page);
    return out;
}

// Damage of one kind or another: every row still on a page is kept, each once, and the alert's
// record says how many were read and how many are missing.
TEST(EntryLogSalvage, EveryRowStillOnAPageIsKeptOnce) {
    const size_t total = 2000;
    const struct {
        const char* name;
        std::function<void(const fs::path&)> damage;
        size_t kept;     // 0: some, at most all
        size_t missing;  // as counted between the first and the last row read
    } cases[] = {
        {"100 random bytes over the header",
         [](const fs::path& f) {
             std::string junk(100, '\0');
             for (size_t i = 0; i < junk.size(); ++i) junk[i] = char(i * 97 + 13);
             overwrite(f, 0, junk);
         },
         total, 0},
        {"the table's root page overwritten",
         [](const fs::path& f) {
             sqlite3* db = nullptr;
             sqlite3_open_v2(f.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
             sqlite3_stmt* st = nullptr;
             sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE name = 'entry'", -1, &st, nullptr);
             ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
             const int64_t root = sqlite3_column_int64(st, 0);
             sqlite3_finalize(st);
             sqlite3_close(db);
             overwrite(f, size_t(root - 1) * 4096, std::string(4096, '\x5a'));
         },
         total, 0},
        {"a leaf page copied over another",
         [](const fs::path& f) {
             const std::string bytes = testenv::readFile(f);
             const std::vector<size_t> leaves = leafPages(bytes);
             ASSERT_GT(leaves.size(), 20u);
             overwrite(f, (leaves[10] - 1) * 4096, bytes.substr((leaves[5] - 1) * 4096, 4096));
         },
         0, 1},
        {"cut at half its length", [](const fs::path& f) { fs::resize_file(f, fs::file_size(f) / 2); }, 0, 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const fs::path file = logOf("entrylog-salvage", total);
        k.damage(file);
        const std::string damaged = testenv::readFile(file);

        EntryLog log(file, "liveLog", {});
        const store::LoadDamage damage = log.damage();
        ASSERT_TRUE(damage.damaged());
        const std::vector<size_t> kept = numbersIn(log.entries());
        if (k.kept) EXPECT_EQ(kept.size(), k.kept);
        else EXPECT_GT(kept.size(), total / 3);
        const size_t missing = damage.entriesLeftOut.count("liveLog") ? damage.entriesLeftOut.at("liveLog") : 0;
        if (k.missing) EXPECT_GT(missing, 0u);
        else EXPECT_EQ(missing, 0u);
        EXPECT_EQ(kept.back() - kept.front() + 1, kept.size() + missing) << "every gap counted";
        EXPECT_NE(damage.reason.find(std::to_string(kept.size()) + " entries could still be read"), std::string::npos)
            << damage.reason;
        ASSERT_TRUE(damage.copy);
        EXPECT_EQ(testenv::readFile(*damage.copy), damaged) << "the file as it was";
    }
}

// A journal of another database beside the log: the log is kept aside byte for byte with that
// journal, and its entries, all in the file itself, are read.
TEST(EntryLogSalvage, AForeignJournalBesideTheLogLosesNothing) {
    const fs::path file = logOf("entrylog-foreign-wal", 2000);
    const std::string logBytes = testenv::readFile(file);
    ASSERT_FALSE(fs::exists(file.string() + "-wal") && fs::file_size(file.string() + "-wal") > 0);
    // Another database with changes still in its journal.
    const fs::path other = file.parent_path() / "other.sqlite";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(other.c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; CREATE TABLE t(a, b);", nullptr, nullptr,
                 nullptr);
    for (int i = 0; i < 200; ++i)
        sqlite3_exec(db, "INSERT INTO t VALUES(randomblob(300), 'row')", nullptr, nullptr, nullptr);
    fs::copy_file(other.string() + "-wal", file.string() + "-wal");
    sqlite3_close(db);
    const std::string walBytes = testenv::readFile(file.string() + "-wal");

    EntryLog log(file, "liveLog", {});
    const store::LoadDamage damage = log.damage();
    ASSERT_TRUE(damage.damaged());
    EXPECT_EQ(numbersIn(log.entries()).size(), 2000u);
    ASSERT_TRUE(damage.copy);
    EXPECT_EQ(testenv::readFile(*damage.copy), logBytes);
    EXPECT_EQ(testenv::readFile(damage.copy->string() + "-wal"), walBytes);
}

// Killed right after the damage was found: what was read of the damaged log is already on disk.
TEST(EntryLogSalvage, WhatIsReadIsOnDiskBeforeAnythingElse) {
    const fs::path file = logOf("entrylog-salvage-kill", 300);
    overwrite(file, 0, std::string(100, 'Z'));
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        EntryLog log(file, "liveLog", {});
        (void)log.damage();  // the log is open, the damage found
        (void)!::write(fds[1], "x", 1);
        ::pause();
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(fds[0], &c, 1), 1);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EntryLog log(file, "liveLog", {});
    EXPECT_FALSE(log.damage().damaged());
    EXPECT_EQ(numbersIn(log.entries()).size(), 300u);
}

// Sets or clears the immutable mark; false where the file system or the user cannot.
bool markImmutable(const fs::path& file, bool on) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
}

// A log that cannot be written for a while (marked immutable): each refusal says why; once it can be
// written again, the waiting entries and the new ones go in; what is still refused at the end is
// kept for the next start.
TEST(EntryLogLocked, ALogThatWasReadOnlyForAWhileRecovers) {
    const fs::path file = logOf("entrylog-locked", 3);
    if (!markImmutable(file, true)) GTEST_SKIP() << "the file system or the user cannot mark a file immutable";
    struct Unmark {
        fs::path f;
        ~Unmark() { markImmutable(f, false); }
    } unmark{file};
    {
        EntryLog log(file, "liveLog", {});
        EXPECT_EQ(log.entries().size(), 3u) << "still read";
        log.append(numbered(3));
        const store::SaveResult refused = log.flush();
        ASSERT_FALSE(refused);
        EXPECT_NE(refused.error.find(file.string()), std::string::npos) << refused.error;
        EXPECT_NE(refused.error.find("Operation not permitted"), std::string::npos) << refused.error;
        EXPECT_EQ(refused.error.find("not an error"), std::string::npos) << refused.error;

        ASSERT_TRUE(markImmutable(file, false));
        log.append(numbered(4));
        EXPECT_TRUE(log.flush());
    }
    EXPECT_EQ(numbersIn(EntryLog(file, "liveLog", {}).entries()).size(), 5u) << "on disk";
    ASSERT_TRUE(markImmutable(file, true));
    {
        EntryLog log(file, "liveLog", {});
        log.append(numbered(5));
        log.append(numbered(6));
        EXPECT_FALSE(log.flush());
    }  // closed while it still cannot be written
    ASSERT_TRUE(markImmutable(file, false));
    EntryLog log(file, "liveLog", {});
    EXPECT_EQ(numbersIn(log.entries()).size(), 7u) << "the entries left at the exit come in at the next start";
    EXPECT_TRUE(log.flush());
    int leftovers = 0;
    for (const auto& item : fs::directory_iterator(file.parent_path()))
        leftovers += item.path().filename().string().find(".unsaved-") != std::string::npos;
    EXPECT_EQ(leftovers, 0) << "taken in, then removed";
}

}  // namespace entry_log_salvage
