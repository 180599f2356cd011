#pragma once
// The program's records, by key, kept in a JSON file under the config folder.
// Every change is written through at once, atomically (temporary file + rename), under a mutex,
// so any thread may read or write. A save writes the records this instance changed over the file
// as it is on disk then (under a lock on the folder), so that two instances on one folder keep each
// other's changes; the other records are read from it.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/store/value.h"

namespace store {

class EntryLog;

// Whether a change reached the disk. A change that did not stays in memory and is written again
// with the next change.
struct SaveResult {
    std::string error;                     // empty when every record is on disk; else why not, with the path
    std::vector<std::string> unsavedKeys;  // the records changed since the last save that reached the disk
    bool ok() const { return error.empty(); }
    explicit operator bool() const { return ok(); }
};

// What loading found damaged in the file, for the start-up to tell.
struct LoadDamage {
    std::string reason;                         // with the file's path; empty when the file was read whole
    std::optional<std::filesystem::path> copy;  // where the file as it was is kept
    std::vector<std::string> recordsLeftOut;    // records that could not be read at all
    std::map<std::string, size_t> entriesLeftOut;  // per list of entries (a log): how many were left out
    bool damaged() const { return !reason.empty(); }
};

class UserDefaults {
public:
    // Loads `file`. A file that cannot be read, or holds nothing readable, is moved aside (kept, with
    // a log line) and the records start empty. Of a damaged file the complete records are kept
    // (salvageRecords), of a damaged list of entries its readable entries (fromJsonEntries); the file
    // as it was is then kept as a copy beside it. damage() says what was found.
    explicit UserDefaults(std::filesystem::path file);
    ~UserDefaults();  // writes what its logs have queued

    // The program's records: "$XDG_CONFIG_HOME/quorvex/defaults.json", made on first use.
    static UserDefaults& standard();

    std::optional<Value> object(const std::string& key) const;
    bool contains(const std::string& key) const;

    // Readers; an absent key reads 0, false or none.
    int64_t integer(const std::string& key) const;
    double doubleValue(const std::string& key) const;
    float floatValue(const std::string& key) const;
    bool boolean(const std::string& key) const;
    std::optional<std::string> string(const std::string& key) const;
    std::optional<Array> array(const std::string& key) const;
    std::optional<Dictionary> dictionary(const std::string& key) const;
    std::optional<Bytes> data(const std::string& key) const;

    // Each change is written at once; the result says whether it reached the disk (a failure is
    // also logged, once per distinct reason).
    SaveResult set(const std::string& key, Value value);
    SaveResult remove(const std::string& key);

    // The record `key` kept as a log of its own, "<key>.sqlite" beside the file, for records that grow
    // by one entry at a time. Opened on first use, taking over the record as older versions kept it
    // here (EntryLog::adoptRecord). It tells the save listener below of its writes.
    EntryLog& log(const std::string& key);

    const std::filesystem::path& file() const { return file_; }
    LoadDamage damage() const;

    // Told the result of every save after it, on the thread that made the change, outside the lock
    // (so it may read the records; it should hand any showing to the main queue). Empty: none.
    using SaveListener = std::function<void(const SaveResult&)>;
    void setSaveListener(SaveListener listener);

private:
    void load();
    SaveResult save();  // called with the mutex held
    SaveResult told(SaveResult result) const;  // tells the listener; called without the mutex
    void setAside(const std::string& reason);
    void readRecords(const nlohmann::json& root);
    void keepCopy();
    void takeOthersChanges();  // called with the mutex held, before a save

    std::filesystem::path file_;
    mutable std::mutex mutex_;
    Dictionary values_;
    bool saveBlocked_ = false;   // a damaged file that could not be moved aside is never overwritten
    std::string lastSaveError_;  // so that a disk that stays full is logged once, not at every change
    std::set<std::string> unsaved_;  // changed since the last save that reached the disk
    LoadDamage damage_;
    SaveListener listener_;
    std::mutex logsMutex_;
    std::map<std::string, std::unique_ptr<EntryLog>> logs_;  // last: they tell the listener until they go
};

}  // namespace store
