#include "platform/store/entry_log.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/core/log.h"
#include "platform/dispatch/serial_queue.h"
#include "platform/store/atomic_file.h"
#include "platform/store/keep_aside.h"
#include "platform/store/page_scan.h"
#include "platform/store/value_json.h"

namespace store {
namespace {

const std::string kLogTag = "entry log: ";

// An entry of texts only, the usual kind, is kept as netstrings ("3:day,12:Dec 17, 2026,..."): exact
// for any bytes, quick to read back, and one text per entry, so that equal entries store equal texts.
// Any other element (a damaged one from an older log) is kept as its JSON.
struct Encoded {
    std::string texts;
    std::optional<std::string> other;
};

Encoded encode(const Value& entry) {
    Encoded out;
    if (const Dictionary* dict = entry.get<Dictionary>()) {
        bool allTexts = true;
        for (const auto& [key, value] : *dict) {
            const std::string* text = value.get<std::string>();
            if (!text) {
                allTexts = false;
                break;
            }
            for (const std::string* part : {&key, text}) out.texts += std::to_string(part->size()) + ":" + *part + ",";
        }
        if (allTexts) return out;
    }
    out.texts.clear();
    out.other = toJson(entry).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return out;
}

std::optional<Value> decodeTexts(std::string_view in) {
    Dictionary dict;
    auto next = [&](std::string& part) {
        size_t size = 0, i = 0;
        while (i < in.size() && in[i] >= '0' && in[i] <= '9' && i < 10) size = size * 10 + size_t(in[i++] - '0');
        if (i == 0 || i >= in.size() || in[i] != ':' || in.size() - i - 1 < size + 1 || in[i + 1 + size] != ',')
            return false;
        part.assign(in.substr(i + 1, size));
        in.remove_prefix(i + 2 + size);
        return true;
    };
    while (!in.empty()) {
        std::string key, text;
        if (!next(key) || !next(text)) return std::nullopt;
        dict.emplace(std::move(key), Value(std::move(text)));
    }
    return Value(std::move(dict));
}

// An entry as stored: its texts, or its JSON in `other`; none when neither reads.
std::optional<Value> decodeRow(std::string_view texts, const char* other) {
    if (!other) return decodeTexts(texts);
    const auto json = nlohmann::json::parse(other, nullptr, false);
    try {
        if (!json.is_discarded()) return fromJson(json);
    } catch (const BadValue&) {
    }
    return std::nullopt;
}

std::string readBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Whether the SQLite database `file` has the log's table: as the file alone says (`alone`: its
// journal left out), or with its journal. Reads only.
bool hasEntryTable(const std::filesystem::path& file, bool alone) {
    std::error_code ec;
    if (alone && !(std::filesystem::file_size(file.string() + "-wal", ec) > 0)) return false;
    sqlite3* db = nullptr;
    const std::string uri = "file:" + file.string() + (alone ? "?immutable=1" : "?mode=ro");
    bool has = false;
    if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        has = sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE name = 'entry'", -1, &st, nullptr) == SQLITE_OK &&
              sqlite3_step(st) == SQLITE_ROW;
        sqlite3_finalize(st);
    }
    sqlite3_close_v2(db);
    return has;
}

// Where the entries a closing log could not write wait for the next start: "<file>.unsaved-<time>".
constexpr const char* kUnsavedMark = ".unsaved-";

}  // namespace

// One connection, used on the log's queue only.
struct EntryLog::Db {
    sqlite3* db = nullptr;
    bool readOnly = false;  // SQLite could open the file for reading only
    ~Db() { sqlite3_close_v2(db); }

    struct Statement {
        sqlite3_stmt* s = nullptr;
        ~Statement() { sqlite3_finalize(s); }
    };

    std::string error() const { return sqlite3_errmsg(db); }
    int code() const { return sqlite3_errcode(db) & 0xff; }
    bool exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
    bool prepare(Statement& st, const char* sql) {
        return sqlite3_prepare_v2(db, sql, -1, &st.s, nullptr) == SQLITE_OK;
    }
    // Binds an entry to parameters `at` (texts) and `at + 1` (other).
    static void bind(Statement& st, int at, const Encoded& e) {
        sqlite3_bind_blob(st.s, at, e.texts.data(), int(e.texts.size()), SQLITE_TRANSIENT);
        if (e.other) sqlite3_bind_text(st.s, at + 1, e.other->data(), int(e.other->size()), SQLITE_TRANSIENT);
        else sqlite3_bind_null(st.s, at + 1);
    }
    bool insert(const Encoded& e, std::optional<sqlite3_int64> id = std::nullopt) {
        Statement st;
        if (!prepare(st, "INSERT INTO entry(id, texts, other) VALUES(?1, ?2, ?3)")) return false;
        if (id) sqlite3_bind_int64(st.s, 1, *id);
        bind(st, 2, e);
        return sqlite3_step(st.s) == SQLITE_DONE;
    }
    // The entries in order; stops at the first row that cannot be read (a damaged file), `whole` false.
    Array read(bool& whole) {
        Array out;
        readRows(whole, [&](sqlite3_int64, Value entry) { out.push_back(std::move(entry)); });
        return out;
    }
    template <typename Take>
    void readRows(bool& whole, Take take) {
        Statement st;
        whole = prepare(st, "SELECT id, texts, other FROM entry ORDER BY id");
        int rc = SQLITE_ROW;
        while (whole && (rc = sqlite3_step(st.s)) == SQLITE_ROW) {
            const auto* bytes = static_cast<const char*>(sqlite3_column_blob(st.s, 1));
            const std::string_view texts(bytes ? bytes : "", size_t(sqlite3_column_bytes(st.s, 1)));
            const auto* other = reinterpret_cast<const char*>(sqlite3_column_text(st.s, 2));
            if (auto entry = decodeRow(texts, sqlite3_column_type(st.s, 2) == SQLITE_NULL ? nullptr : (other ? other : "")))
                take(sqlite3_column_int64(st.s, 0), std::move(*entry));
        }
        if (rc != SQLITE_DONE) whole = false;
    }
};

// A change to the log, kept until it is on disk.
struct EntryLog::Change {
    // restore: what could be read of a damaged log, into the new one.
    enum class Kind { append, replace, clear, adopt, restore } kind;
    Array values;  // append: the entry; replace: match and replacement; adopt, restore: the entries
    std::function<void(bool)> done;
    UserDefaults* from = nullptr;  // adopt: the records the entries come from
    std::filesystem::path leftover;  // restore: a file of entries left unsaved at an exit, gone once written

    // The change over entries in memory; whether `replace` found its match.
    bool applyTo(Array& log) const {
        switch (kind) {
            case Kind::append: log.push_back(values[0]); return true;
            case Kind::clear: log.clear(); return true;
            case Kind::adopt: log.insert(log.begin(), values.begin(), values.end()); return true;
            case Kind::restore: log.insert(log.end(), values.begin(), values.end()); return true;
            case Kind::replace:
                for (Value& v : log)
                    if (v == values[0]) {
                        v = values[1];
                        return true;
                    }
                return false;
        }
        return false;
    }

    // The change in one transaction; why it is not on disk (empty: it is), and `replaced` as above.
    std::string write(Db& db, bool& replaced) const {
        if (!db.exec("BEGIN IMMEDIATE")) return db.error();
        bool ok = true;
        replaced = true;
        switch (kind) {
            case Kind::append: ok = db.insert(encode(values[0])); break;
            case Kind::clear: ok = db.exec("DELETE FROM entry"); break;
            case Kind::restore:
                for (size_t i = 0; ok && i < values.size(); ++i) ok = db.insert(encode(values[i]));
                break;
            case Kind::adopt: {
                // Ahead of whatever the log holds, in their order, with the mark that they came over.
                Db::Statement first;
                ok = db.prepare(first, "SELECT coalesce(min(id), 1) FROM entry") && sqlite3_step(first.s) == SQLITE_ROW;
                const sqlite3_int64 start = ok ? sqlite3_column_int64(first.s, 0) - sqlite3_int64(values.size()) : 0;
                for (size_t i = 0; ok && i < values.size(); ++i) ok = db.insert(encode(values[i]), start + sqlite3_int64(i));
                ok = ok && db.exec("INSERT OR REPLACE INTO meta(key, value) VALUES('adopted', 'yes')");
                break;
            }
            case Kind::replace: {
                const Encoded match = encode(values[0]);
                Db::Statement find, update;
                ok = db.prepare(find, match.other ? "SELECT id FROM entry WHERE other = ?2 ORDER BY id LIMIT 1"
                                                  : "SELECT id FROM entry WHERE texts = ?1 AND other IS NULL "
                                                    "ORDER BY id LIMIT 1");
                if (!ok) break;
                Db::bind(find, 1, match);
                const int rc = sqlite3_step(find.s);
                replaced = rc == SQLITE_ROW;
                ok = rc == SQLITE_ROW || rc == SQLITE_DONE;
                if (!ok || !replaced) break;
                ok = db.prepare(update, "UPDATE entry SET texts = ?1, other = ?2 WHERE id = ?3");
                if (!ok) break;
                Db::bind(update, 1, encode(values[1]));
                sqlite3_bind_int64(update.s, 3, sqlite3_column_int64(find.s, 0));
                ok = sqlite3_step(update.s) == SQLITE_DONE;
                break;
            }
        }
        if (ok && db.exec("COMMIT")) return {};
        // Read before the rollback, which sets a reason of its own.
        const std::string why = db.error();
        db.exec("ROLLBACK");
        return why;
    }
};

EntryLog::EntryLog(std::filesystem::path file, std::string name, UserDefaults::SaveListener told)
    : file_(std::move(file)), name_(std::move(name)), told_(std::move(told)),
      queue_(std::make_unique<dispatch::SerialQueue>("entry log")) {
    queue_->async([this] {
        open();
        takeLeftovers();
        // What was read of a damaged log, or left unsaved at the last exit, is on disk before anything
        // else happens: a kill now must not lose it.
        if (!pending_.empty()) {
            const SaveResult result = writePending();
            if (!result.ok() && told_) told_(result);
        }
    });
}

EntryLog::~EntryLog() {
    queue_->async([this] {
        if (pending_.empty() || writePending().ok()) return;
        keepUnsaved();
    });
    queue_.reset();  // runs what is queued, then joins
}

// The entries a damaged log in `aside` (moved there with its "-wal") still holds: what SQLite reads
// of it, and what the pages hold past the first bad one, each row once; `lost` counts the row ids
// missing between the first and the last read.
Array EntryLog::salvage(const std::filesystem::path& aside, size_t& lost) {
    std::map<sqlite3_int64, Value> rows;
    // SQLite reads a copy, so that the file kept aside stays byte for byte as it was found.
    const std::filesystem::path copy = aside.string() + ".reading";
    std::error_code ec;
    std::filesystem::copy_file(aside, copy, std::filesystem::copy_options::overwrite_existing, ec);
    if (!ec && std::filesystem::exists(aside.string() + "-wal", ec))
        std::filesystem::copy_file(aside.string() + "-wal", copy.string() + "-wal",
                                   std::filesystem::copy_options::overwrite_existing, ec);
    {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(copy.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
            Db reader;
            reader.db = db;
            bool whole = false;
            reader.readRows(whole, [&](sqlite3_int64 id, Value entry) { rows.emplace(id, std::move(entry)); });
        } else {
            sqlite3_close_v2(db);
        }
    }
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(copy.string() + suffix, ec);
    // The rows on pages SQLite no longer reaches (past a bad page, or under a damaged header).
    for (auto& [id, columns] : scanTableRows(readBytes(aside), 3)) {
        if (rows.count(id) || columns[0].kind != ScannedColumn::Kind::null) continue;
        const bool texts = columns[1].kind == ScannedColumn::Kind::blob || columns[1].kind == ScannedColumn::Kind::text;
        const bool json = columns[2].kind == ScannedColumn::Kind::text;
        if (!texts && !json) continue;
        if (auto entry = decodeRow(texts ? columns[1].bytes : "", json ? columns[2].bytes.c_str() : nullptr))
            rows.emplace(id, std::move(*entry));
    }
    lost = rows.empty() ? 0 : size_t(rows.rbegin()->first - rows.begin()->first + 1) - rows.size();
    Array out;
    out.reserve(rows.size());
    for (auto& [id, entry] : rows) out.push_back(std::move(entry));
    return out;
}

void EntryLog::open() {
    db_.reset();
    const std::string before = lastError_;  // a disk that stays full is logged once, not at every entry
    std::error_code ec;
    if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ec);
    auto db = std::make_unique<Db>();
    bool checkFailed = false;
    auto failed = [&](const std::string& why) {
        lastError_ = "cannot open " + file_.string() + ": " + why;
        return false;
    };
    auto tryOpen = [&] {
        const bool logAlone = hasEntryTable(file_, true);
        if (sqlite3_open_v2(file_.c_str(), &db->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
            return failed(db->db ? db->error() : "out of memory");
        sqlite3_busy_timeout(db->db, 10000);
        // WAL: an entry is one append to the journal; FULL: it is on disk when its commit returns.
        Db::Statement mode;
        if (!db->prepare(mode, "PRAGMA journal_mode=WAL") || sqlite3_step(mode.s) != SQLITE_ROW)
            return failed(db->error());
        Db::Statement check;
        // secure_delete: a cleared or renamed entry leaves no copy on a page that a salvage could find.
        if (!db->exec("PRAGMA synchronous=FULL") || !db->exec("PRAGMA secure_delete=ON") ||
            !db->prepare(check, "PRAGMA quick_check") || sqlite3_step(check.s) != SQLITE_ROW)
            return failed(db->error());
        if (std::string(reinterpret_cast<const char*>(sqlite3_column_text(check.s, 0))) != "ok") {
            checkFailed = true;
            return failed("the database is damaged");
        }
        if (logAlone && !hasEntryTable(file_, false)) {
            // The journal beside it turned the log into another database: it is not the log's.
            checkFailed = true;
            return failed("the journal beside it belongs to another database");
        }
        db->readOnly = sqlite3_db_readonly(db->db, "main") == 1;
        if (db->readOnly) return true;  // read, and opened again for each write until it can be written
        if (!db->exec("CREATE TABLE IF NOT EXISTS entry(id INTEGER PRIMARY KEY, texts BLOB, other TEXT);"
                      "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT)"))
            return failed(db->error());
        return true;
    };
    if (tryOpen()) {
        db_ = std::move(db);
        return;
    }
    const int code = db->db ? db->code() : SQLITE_OK;
    const bool damaged = code == SQLITE_NOTADB || code == SQLITE_CORRUPT || checkFailed;
    if (!damaged || damage_.damaged()) {
        if (lastError_ != before) qlog::line(kLogTag + lastError_);
        return;
    }
    // Not a log we can use. Closed without folding its journal in (which may be another database's),
    // moved aside as it is, with its journal, and only then read.
    sqlite3_db_config(db->db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    db.reset();
    std::string error;
    const auto aside = moveAside(file_, error);
    damage_.reason = file_.string() + " is damaged";
    damage_.copy = aside;
    if (!aside) {
        lastError_ = "the damaged " + file_.string() + " could not be kept aside (" + error + ")";
        qlog::line(kLogTag + lastError_);
        return;
    }
    for (const char* suffix : {"-wal", "-shm"}) {
        std::filesystem::rename(file_.string() + suffix, aside->string() + suffix, ec);
    }
    size_t lost = 0;
    Array salvaged = salvage(*aside, lost);
    damage_.reason += " (" + std::to_string(salvaged.size()) + (salvaged.size() == 1 ? " entry" : " entries") +
                      " could still be read)";
    if (lost > 0) damage_.entriesLeftOut[name_] = lost;
    qlog::line(kLogTag + damage_.reason + "; it is kept as " + aside->string() + " and the " +
               std::to_string(salvaged.size()) + " entries that could be read go into a new log; " +
               std::to_string(lost) + " are missing");
    if (!salvaged.empty()) pending_.insert(pending_.begin(), Change{Change::Kind::restore, std::move(salvaged), {}, nullptr, {}});
    db = std::make_unique<Db>();
    if (tryOpen()) db_ = std::move(db);
    else qlog::line(kLogTag + lastError_);
}

// Why `file` cannot be written, as the system says it.
static std::string writeRefusal(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return "it opens for reading only";
    }
    return std::strerror(errno);
}

SaveResult EntryLog::writePending() {
    // A connection that could only read, or whose last write failed, is opened again: the file may
    // have become writable since.
    if (!db_ || db_->readOnly) open();
    while (db_ && !pending_.empty()) {
        Change& change = pending_.front();
        bool replaced = false;
        std::string why = db_->readOnly ? writeRefusal(file_) : change.write(*db_, replaced);
        if (!why.empty()) {
            const std::string error = "cannot write " + file_.string() + ": " + why;
            if (error != lastError_) qlog::line(kLogTag + error + "; the entries are kept and written later");
            lastError_ = error;
            db_.reset();
            break;
        }
        Change done = std::move(change);
        pending_.erase(pending_.begin());
        if (done.from) done.from->remove(name_);
        std::error_code ec;
        if (!done.leftover.empty()) std::filesystem::remove(done.leftover, ec);
        if (done.done) done.done(replaced);
    }
    if (pending_.empty()) {
        lastError_.clear();
        return {};
    }
    return {lastError_, {name_}};
}

void EntryLog::keepUnsaved() {
    // The entries go into a file of their own beside the log, which the next start writes into it.
    Array log;
    for (const Change& change : pending_)
        if (change.kind != Change::Kind::adopt) change.applyTo(log);  // an adopted record is still in the records
    if (log.empty()) return;
    const std::filesystem::path keep = file_.string() + kUnsavedMark + timeSuffix();
    const WriteResult written = writeFileAtomically(keep, toJson(Value(log)).dump(), 0600);
    if (written.ok()) {
        qlog::line(kLogTag + std::to_string(log.size()) + " entries could not be written to " + file_.string() + " (" +
                   lastError_ + "); they are kept in " + keep.string() + " and go into the log at the next start");
        return;
    }
    // Nowhere to keep them: at least the debug log has them.
    qlog::line(kLogTag + std::to_string(log.size()) + " entries could not be written to " + file_.string() + " (" +
               lastError_ + ") nor kept aside (" + written.error + "): " + toJson(Value(log)).dump());
}

void EntryLog::takeLeftovers() {
    std::error_code ec;
    const std::string prefix = file_.filename().string() + kUnsavedMark;
    for (const auto& item : std::filesystem::directory_iterator(file_.parent_path().empty() ? "." : file_.parent_path(), ec)) {
        const std::string name = item.path().filename().string();
        if (name.rfind(prefix, 0) != 0 || name.find(".tmp") != std::string::npos) continue;
        const auto json = nlohmann::json::parse(readBytes(item.path()), nullptr, false);
        std::optional<Array> entries;
        try {
            if (!json.is_discarded())
                if (const Value v = fromJson(json); const Array* a = v.get<Array>()) entries = *a;
        } catch (const BadValue&) {
        }
        if (!entries) {
            qlog::line(kLogTag + item.path().string() + " does not hold entries; it is left as it is");
            continue;
        }
        qlog::line(kLogTag + std::to_string(entries->size()) + " entries left unsaved at the last exit go into " +
                   file_.string());
        Change restore{Change::Kind::restore, std::move(*entries), {}, nullptr, {}};
        restore.leftover = item.path();
        pending_.push_back(std::move(restore));
    }
}

void EntryLog::post(Change change) {
    queue_->async([this, change = std::move(change)]() mutable {
        pending_.push_back(std::move(change));
        const SaveResult result = writePending();
        if (told_) told_(result);
    });
}

void EntryLog::adoptRecord(UserDefaults& defaults) {
    const std::optional<Array> record = defaults.array(name_);
    if (!record) return;
    queue_->sync([&] {
        if (!db_) open();
        Db::Statement mark;
        if (db_ && db_->prepare(mark, "SELECT 1 FROM meta WHERE key = 'adopted'") && sqlite3_step(mark.s) == SQLITE_ROW) {
            // Copied before a kill that came ahead of its removal.
            defaults.remove(name_);
            return;
        }
        pending_.insert(pending_.begin(), Change{Change::Kind::adopt, *record, {}, &defaults, {}});
        const SaveResult result = writePending();
        if (!result.ok()) qlog::line(kLogTag + "the older log in the records stays there for now: " + result.error);
    });
}

void EntryLog::append(Value entry) { post({Change::Kind::append, {std::move(entry)}, {}, nullptr, {}}); }

void EntryLog::replaceFirst(Value match, Value replacement, std::function<void(bool)> done) {
    post({Change::Kind::replace, {std::move(match), std::move(replacement)}, std::move(done), nullptr, {}});
}

void EntryLog::clear() { post({Change::Kind::clear, {}, {}, nullptr, {}}); }

Array EntryLog::entries() {
    Array log;
    queue_->sync([&] {
        bool whole = true;
        if (!db_) open();
        if (db_) log = db_->read(whole);
        if (!whole) qlog::line(kLogTag + "cannot read all of " + file_.string() + ": " + db_->error());
        for (const Change& change : pending_) change.applyTo(log);
    });
    return log;
}

SaveResult EntryLog::flush() {
    SaveResult result;
    queue_->sync([&] {
        if (!pending_.empty()) result = {lastError_, {name_}};
    });
    return result;
}

LoadDamage EntryLog::damage() {
    LoadDamage out;
    queue_->sync([&] { out = damage_; });
    return out;
}

}  // namespace store
