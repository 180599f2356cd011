#pragma once
// A record that grows by one entry at a time (a results log), kept in an SQLite database of its own
// (WAL, synchronous FULL), so that logging an entry writes that entry alone, whatever the log's size.
//
// Every change is queued and written on the log's own serial queue, in the order it was made; the
// caller never waits for the disk. A change the disk refuses stays queued in memory, is told to the
// save listener like a failed save of the records, and is written again before the next change.
// Readers see every change made so far, written or not.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/store/user_defaults.h"
#include "platform/store/value.h"

namespace dispatch {
class SerialQueue;
}

namespace store {

class EntryLog {
public:
    // Opens (or makes) the log in `file`; `name` is the record's name in save results ("liveLog").
    // A file that is not a readable log is kept aside as "<file>.corrupt-<time>" with the entries that
    // could still be read moved into a new log at once (damage() says so, with how many were read and
    // how many are missing). Told: every write's result.
    EntryLog(std::filesystem::path file, std::string name, UserDefaults::SaveListener told);
    // Writes what is queued (tries once more what the disk refused), then closes the file. What the
    // disk still refuses is kept in "<file>.unsaved-<time>" beside it and goes into the log at the
    // next start.
    ~EntryLog();
    EntryLog(const EntryLog&) = delete;
    EntryLog& operator=(const EntryLog&) = delete;

    // Moves the record `name` of `defaults` (the log as older versions kept it) into this log, ahead of
    // any entry here, once: the record is removed from `defaults` only after the log holds it on disk,
    // and a copy that reached the log before a kill is never copied twice. Waits for it.
    void adoptRecord(UserDefaults& defaults);

    void append(Value entry);
    // Replaces the oldest entry equal to `match` by `replacement`; `done` (on the log's queue, may be
    // empty) hears whether there was one once the change is written.
    void replaceFirst(Value match, Value replacement, std::function<void(bool replaced)> done = {});
    void clear();

    // The whole log, oldest first, changes not yet on disk included. Waits for the queued writes.
    Array entries();
    // Waits for the queued writes; says whether everything is on disk.
    SaveResult flush();

    const std::filesystem::path& file() const { return file_; }
    LoadDamage damage();

private:
    struct Change;
    struct Db;
    void post(Change change);
    void open();               // on the queue
    SaveResult writePending();  // on the queue
    void keepUnsaved();         // on the queue, at the end: what the disk refused waits for the next start
    void takeLeftovers();       // on the queue, at the start
    static Array salvage(const std::filesystem::path& aside, size_t& lost);

    std::filesystem::path file_;
    std::string name_;
    UserDefaults::SaveListener told_;
    // Touched on the queue only.
    std::unique_ptr<Db> db_;
    std::vector<Change> pending_;
    std::string lastError_;
    LoadDamage damage_;
    std::unique_ptr<dispatch::SerialQueue> queue_;  // last: joined first
};

}  // namespace store
