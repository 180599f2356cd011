/*
 * Holds the records in a map filled once from the JSON file, answers typed reads from it, and
 * rewrites the whole file at each change. Loading parses the file and, where that fails, falls
 * back to what can be salvaged, keeping the damaged file before anything may replace it; if it
 * cannot be kept, saving is blocked. A change goes into the map, is marked unsaved, is merged with
 * what is on disk and written, all under one mutex, and the listener is told after that mutex is
 * released. The entry logs have a mutex of their own, so that they can call back into the records.
 */
#include "platform/store/user_defaults.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/core/log.h"
#include "platform/core/xdg_dirs.h"
#include "platform/store/atomic_file.h"
#include "platform/store/entry_log.h"
#include "platform/store/keep_aside.h"
#include "platform/store/salvage_json.h"
#include "platform/store/value_json.h"

namespace store {
namespace {

constexpr const char* kTag = "user defaults: ";

// The whole file, or that it does not exist, or why it could not be read.
struct ReadOutcome {
    bool exists = true;
    std::string bytes;
    std::string error;
};

// An error in the middle leaves both the bytes read so far and the error set, so callers look at
// the error before they use the bytes. An empty file is no error: it exists and has no bytes.
ReadOutcome readWhole(const std::filesystem::path& file) {
    ReadOutcome out;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) out.exists = false;  // no file (or no folder) yet
        else out.error = std::strerror(errno);
        return out;
    }
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            // A signal came before any data did. Taken as a failure, it would have load() set a
            // good file aside.
            if (errno == EINTR) continue;
            out.error = std::strerror(errno);
            break;
        }
        out.bytes.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return out;
}

}  // namespace

UserDefaults::UserDefaults(std::filesystem::path file) : file_(std::move(file)) { load(); }

// The logs report through told(), which needs the mutex and the listener, so they go here, before
// any member is destroyed.
UserDefaults::~UserDefaults() { logs_.clear(); }

// The lock is held until the log is built and has adopted its record, so two threads asking for
// one key get the same log. The records' own mutex is not held, which leaves adoptRecord free to
// read and change records. The reference stays valid until the destructor, since a slot once
// filled is not replaced.
EntryLog& UserDefaults::log(const std::string& key) {
    std::lock_guard lock(logsMutex_);
    std::unique_ptr<EntryLog>& slot = logs_[key];
    if (!slot) {
        slot = std::make_unique<EntryLog>(file_.parent_path() / (key + ".sqlite"), key,
                                          [this](const SaveResult& result) { told(result); });
        slot->adoptRecord(*this);
    }
    return *slot;
}

UserDefaults& UserDefaults::standard() {
    static UserDefaults defaults(xdg::configDir() / "defaults.json");
    return defaults;
}

void UserDefaults::load() {
    // Held to the end of loading. The helpers called from here, save() included, take no lock
    // themselves: the mutex is not recursive, and a public reader called from them would deadlock.
    std::lock_guard lock(mutex_);
    // A save cut short by a kill leaves its temporary file (as large as the records) behind.
    if (const int stale = removeStaleTemporaries(file_, std::chrono::minutes(1)); stale > 0)
        qlog::line(std::string(kTag) + "removed " + std::to_string(stale) +
                   " temporary file(s) of an unfinished save beside " + file_.string());
    const ReadOutcome read = readWhole(file_);
    // A first start is no damage: the records are empty and saving is allowed.
    if (!read.exists) return;
    if (!read.error.empty()) return setAside("cannot be read (" + read.error + ")");

    const nlohmann::json root = nlohmann::json::parse(read.bytes, nullptr, /*allow_exceptions=*/false);
    if (root.is_discarded()) {
        // Cut short or garbled: keep the records that are still whole, and the file as it was.
        const nlohmann::json salvaged = salvageRecords(read.bytes);
        // An empty file ends here too, as it is not valid JSON and has nothing to salvage.
        if (salvaged.empty()) return setAside("is not valid JSON");
        damage_.reason = file_.string() + " is damaged (not valid JSON)";
        qlog::line(std::string(kTag) + damage_.reason + "; the records that can still be read are kept");
        readRecords(salvaged);
        // The copy must come before the save, which replaces the damaged file. If the copy fails,
        // saving is blocked and the save below writes nothing. The save reads the damaged file
        // once more, finds no object in it and so keeps the salvaged records.
        keepCopy();
        save();  // so that the next start finds what was kept, not the damaged file again
        return;
    }
    if (!root.is_object()) return setAside("does not hold an object of records");
    readRecords(root);
    if (!damage_.recordsLeftOut.empty() || !damage_.entriesLeftOut.empty()) {
        damage_.reason = file_.string() + " holds records that cannot be read";
        // The next change rewrites the file without the unreadable records: keep a copy of it as it was.
        keepCopy();
    }
}

// Each record is converted in its own try, so one bad value costs only itself. A list of ten
// entries with two unreadable ones is kept with eight, and the two are counted under its key.
void UserDefaults::readRecords(const nlohmann::json& root) {
    for (const auto& [key, item] : root.items()) {
        try {
            values_.emplace(key, fromJson(item));
            continue;
        } catch (const BadValue& e) {
            // A list of entries (the results log) loses only the entries that cannot be read.
            size_t leftOut = 0;
            if (auto entries = fromJsonEntries(item, leftOut)) {
                values_.emplace(key, std::move(*entries));
                damage_.entriesLeftOut[key] = leftOut;
                qlog::line(std::string(kTag) + std::to_string(leftOut) + " entries of record \"" + key + "\" in " +
                           file_.string() + " cannot be read (" + e.what() + "); they are left out");
                continue;
            }
            damage_.recordsLeftOut.push_back(key);
            qlog::line(std::string(kTag) + "record \"" + key + "\" in " + file_.string() + " cannot be read (" +
                       e.what() + "); it is left out");
        }
    }
}

void UserDefaults::keepCopy() {
    std::string error;
    const auto copy = keepAside(file_, [&](const std::filesystem::path& target) {
        std::error_code ec;
        // With no copy option set, an existing target is an error, so an earlier copy is not
        // overwritten.
        std::filesystem::copy_file(file_, target, std::filesystem::copy_options::none, ec);
        return ec ? ec.value() : 0;
    }, error);
    if (copy) {
        damage_.copy = *copy;
        qlog::line(std::string(kTag) + "a copy of " + file_.string() + " as it was is kept in " + copy->string());
    } else {
        // Nothing clears this again: for the life of this object changes are made in memory only,
        // and each save returns an error.
        saveBlocked_ = true;
        qlog::line(std::string(kTag) + "cannot keep a copy of " + file_.string() + " (" + error +
                   "); it is left as it is and changes will not be saved");
    }
}

// Used by load() before any record is read, so the map is still empty. After a successful move the
// path is free and the next change starts a new file there.
void UserDefaults::setAside(const std::string& reason) {
    std::string error;
    const auto aside = moveAside(file_, error);
    damage_.reason = file_.string() + " " + reason;
    damage_.copy = aside;
    if (aside) {
        qlog::line(std::string(kTag) + file_.string() + " " + reason + "; it is kept as " + aside->string() +
                   " and the records start empty");
    } else {
        saveBlocked_ = true;
        qlog::line(std::string(kTag) + file_.string() + " " + reason + " and cannot be moved aside (" + error +
                   "); the records start empty, the file is left as it is and changes will not be saved");
    }
}

SaveResult UserDefaults::save() {
    // Taken before the write, because success clears the set. If setting "a" fails and then
    // setting "b" fails, the second result lists both; the next save that succeeds writes both.
    const std::vector<std::string> unsaved(unsaved_.begin(), unsaved_.end());
    if (saveBlocked_)
        return {"the damaged " + file_.string() + " could not be kept aside, so it is not overwritten", unsaved};
    std::error_code ec;
    // The folder has to exist before it can be opened for the lock below.
    if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ec);
    // Another instance on the same folder may have saved since: under the folder's lock, what this
    // one changed goes over what is on disk now, and the rest is taken from there.
    const int folder = ::open(file_.parent_path().empty() ? "." : file_.parent_path().c_str(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) ::flock(folder, LOCK_EX);
    takeOthersChanges();
    nlohmann::json root = nlohmann::json::object();
    for (const auto& [key, value] : values_) root[key] = toJson(value);
    // The indent of one puts each record on a line starting with one blank and a quote, which is
    // where salvageRecords picks up again after an error; another indent would break that. Bytes
    // that are not UTF-8 are replaced, as dump would otherwise throw.
    const WriteResult result = writeFileAtomically(file_, root.dump(1, ' ', false, nlohmann::json::error_handler_t::replace), 0600);
    // Not before the write is done, or another instance could merge with the old file and undo
    // this change.
    if (folder >= 0) ::close(folder);  // and its lock
    if (result.ok()) {
        // Forgotten on success, so that the same error is logged again if it comes back later.
        lastSaveError_.clear();
        unsaved_.clear();
        return {};
    }
    if (result.error != lastSaveError_) {
        lastSaveError_ = result.error;
        qlog::line(std::string(kTag) + "changes are not saved: " + result.error);
    }
    return {result.error, unsaved};
}

// Changed keys come from memory, all others from disk. With a=1 and b=2 in memory, a then set to
// 5, and a=1 and c=3 on disk, the result is a=5 and c=3: b is gone because the other instance
// removed it. A changed key with no value in memory is a removal and stays out.
void UserDefaults::takeOthersChanges() {
    const ReadOutcome read = readWhole(file_);
    // With nothing to merge from, the map is left as it is and is written in full.
    if (!read.error.empty() || read.bytes.empty()) return;
    const nlohmann::json root = nlohmann::json::parse(read.bytes, nullptr, /*allow_exceptions=*/false);
    if (!root.is_object()) return;  // damaged: what this instance holds is all there is
    Dictionary merged;
    for (const auto& [key, item] : root.items()) {
        if (unsaved_.count(key)) continue;
        try {
            merged.emplace(key, fromJson(item));
        } catch (const BadValue&) {
            // A record this instance read in part (a damaged list of entries) keeps its readable part.
            if (const auto mine = values_.find(key); mine != values_.end()) merged.emplace(key, mine->second);
        }
    }
    for (const std::string& key : unsaved_)
        if (const auto mine = values_.find(key); mine != values_.end()) merged.insert_or_assign(key, mine->second);
    values_ = std::move(merged);
}

LoadDamage UserDefaults::damage() const {
    std::lock_guard lock(mutex_);
    return damage_;
}

// Gives a copy, as do the other readers: a reference would outlive the lock, and a save may
// replace the whole map.
std::optional<Value> UserDefaults::object(const std::string& key) const {
    std::lock_guard lock(mutex_);
    const auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

bool UserDefaults::contains(const std::string& key) const {
    std::lock_guard lock(mutex_);
    return values_.count(key) != 0;
}

// The number readers convert whatever kind is stored, by the rules in value.cpp; a record with no
// number in it reads 0, like an absent one.
int64_t UserDefaults::integer(const std::string& key) const {
    std::lock_guard lock(mutex_);
    const auto it = values_.find(key);
    return it == values_.end() ? 0 : it->second.toInteger();
}

double UserDefaults::doubleValue(const std::string& key) const {
    std::lock_guard lock(mutex_);
    const auto it = values_.find(key);
    return it == values_.end() ? 0.0 : it->second.toDouble();
}

float UserDefaults::floatValue(const std::string& key) const {
    std::lock_guard lock(mutex_);
    const auto it = values_.find(key);
    return it == values_.end() ? 0.0f : it->second.toFloat();
}

bool UserDefaults::boolean(const std::string& key) const {
    std::lock_guard lock(mutex_);
    const auto it = values_.find(key);
    return it != values_.end() && it->second.toBool();
}

std::optional<std::string> UserDefaults::string(const std::string& key) const {
    std::lock_guard lock(mutex_);
    const auto it = values_.find(key);
    return it == values_.end() ? std::nullopt : it->second.toString();
}

// Unlike the number readers, this one and the two below convert nothing: a record of another kind
// reads as none.
std::optional<Array> UserDefaults::array(const std::string& key) const {
    std::lock_guard lock(mutex_);
    const auto it = values_.find(key);
    if (it == values_.end() || !it->second.is<Array>()) return std::nullopt;
    return *it->second.get<Array>();
}

std::optional<Dictionary> UserDefaults::dictionary(const std::string& key) const {
    std::lock_guard lock(mutex_);
    const auto it = values_.find(key);
    if (it == values_.end() || !it->second.is<Dictionary>()) return std::nullopt;
    return *it->second.get<Dictionary>();
}

std::optional<Bytes> UserDefaults::data(const std::string& key) const {
    std::lock_guard lock(mutex_);
    const auto it = values_.find(key);
    if (it == values_.end() || !it->second.is<Bytes>()) return std::nullopt;
    return *it->second.get<Bytes>();
}

SaveResult UserDefaults::set(const std::string& key, Value value) {
    SaveResult result;
    {
        std::lock_guard lock(mutex_);
        values_.insert_or_assign(key, std::move(value));
        // Marked before the save, or the merge would put the value on disk back over the new one.
        unsaved_.insert(key);
        result = save();
    }
    return told(std::move(result));
}

SaveResult UserDefaults::remove(const std::string& key) {
    SaveResult result;
    {
        std::lock_guard lock(mutex_);
        // An absent key counts as success, with no write and no word to the listener.
        if (values_.erase(key) == 0) return {};
        // The mark outlives the value and tells the merge not to take the record back from disk.
        unsaved_.insert(key);
        result = save();
    }
    return told(std::move(result));
}

// A told() that has already copied the old listener may still call it after this returns.
void UserDefaults::setSaveListener(SaveListener listener) {
    std::lock_guard lock(mutex_);
    listener_ = std::move(listener);
}

// The listener is copied under the lock and called outside it, so it can read records or set
// another listener without a deadlock.
SaveResult UserDefaults::told(SaveResult result) const {
    SaveListener listener;
    {
        std::lock_guard lock(mutex_);
        listener = listener_;
    }
    if (listener) listener(result);
    return result;
}

}  // namespace store
