#pragma once
// Writing a whole file so that a reader sees either the old or the new content, never half:
// the bytes go to a temporary file in the same folder, are flushed to disk, and the temporary file
// is renamed over the target. Used for the records, temporary pictures and movies, and exports.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace store {

struct WriteResult {
    std::string error;  // empty on success; else what failed, with the path, fit for a log line
    bool ok() const { return error.empty(); }
    explicit operator bool() const { return ok(); }
};

// The folder must exist. `mode` is the new file's permission bits (the umask is not applied).
[[nodiscard]] WriteResult writeFileAtomically(const std::filesystem::path& file, std::string_view bytes,
                                              mode_t mode = 0644);
[[nodiscard]] WriteResult writeFileAtomically(const std::filesystem::path& file, std::span<const uint8_t> bytes,
                                              mode_t mode = 0644);

// Removes the temporary files a writer of `file` left behind when it was killed mid-write, those
// last changed more than `age` ago (a younger one may belong to a writer still at work). Returns
// how many were removed.
int removeStaleTemporaries(const std::filesystem::path& file, std::chrono::seconds age);

}  // namespace store
