#pragma once
// Keeping a damaged file's content aside under a new name beside it, for the user to find.
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <stdio.h>
#include <filesystem>
#include <optional>
#include <string>

namespace store {

inline std::string timeSuffix() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
    return buf;
}

// "<file>.corrupt-<time>", "-2", "-3", ... : the first name `place` (returning 0 or an errno) succeeds with.
template <typename Place>
std::optional<std::filesystem::path> keepAside(const std::filesystem::path& file, Place place, std::string& error) {
    const std::string base = file.string() + ".corrupt-" + timeSuffix();
    for (int n = 1; n <= 100; ++n) {
        const std::filesystem::path target = n == 1 ? base : base + "-" + std::to_string(n);
        const int err = place(target);
        if (err == 0) return target;
        if (err != EEXIST) {
            error = std::strerror(err);
            return std::nullopt;
        }
    }
    error = "too many kept copies";
    return std::nullopt;
}

// Renames `file` to the first free such name.
inline std::optional<std::filesystem::path> moveAside(const std::filesystem::path& file, std::string& error) {
    return keepAside(file, [&](const std::filesystem::path& target) {
        if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return 0;
        if (errno != EINVAL) return errno;
        // A file system without no-replace renames: check first (a race here only loses a name).
        std::error_code ec;
        if (std::filesystem::exists(target, ec)) return EEXIST;
        return ::rename(file.c_str(), target.c_str()) == 0 ? 0 : errno;
    }, error);
}

}  // namespace store
