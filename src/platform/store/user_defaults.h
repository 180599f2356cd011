#pragma once
// The program's records, by key, kept in a JSON file under the config folder.
// Every change is written through at once, atomically (temporary file + rename), under a mutex,
// so any thread may read or write.
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "platform/store/value.h"

namespace store {

class UserDefaults {
public:
    // Loads `file`. A file that cannot be read or parsed is moved aside (kept, with a log line)
    // and the records start empty.
    explicit UserDefaults(std::filesystem::path file);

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

    void set(const std::string& key, Value value);
    void remove(const std::string& key);

    const std::filesystem::path& file() const { return file_; }

private:
    void load();
    void save();  // called with the mutex held
    void setAside(const std::string& reason);

    std::filesystem::path file_;
    mutable std::mutex mutex_;
    Dictionary values_;
    bool saveBlocked_ = false;   // a damaged file that could not be moved aside is never overwritten
    std::string lastSaveError_;  // so that a disk that stays full is logged once, not at every change
};

}  // namespace store
