/*
 * Replaces a file's content in one step, so that a reader sees either the old bytes or the new
 * ones. The bytes go to a hidden temporary file in the target's own folder, which is flushed and
 * then renamed over the target; a failure before or at the rename removes the temporary and leaves
 * the target as it was. A writer killed midway leaves its temporary behind, and a separate sweep
 * finds such leftovers by the same name pattern and their age.
 */
#include "platform/store/atomic_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace store {
namespace {

std::string failure(const char* what, const std::filesystem::path& path, int err) {
    return std::string(what) + " " + path.string() + ": " + std::strerror(err);
}

// One write may take only part of the data, so the loop advances by what was taken. On false,
// errno still holds the cause for the caller.
bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The temporary files of `file` are hidden beside it: "<folder>/.<name>.tmp-XXXXXX".
std::filesystem::path folderOf(const std::filesystem::path& file) {
    // A bare name such as "a.json" has an empty parent, which could not be opened as a folder.
    return file.has_parent_path() ? file.parent_path() : ".";
}
std::string temporaryPrefix(const std::filesystem::path& file) { return "." + file.filename().string() + ".tmp-"; }

// Makes the rename itself durable; a folder that cannot be synced is not an error.
void syncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

WriteResult writeFileAtomically(const std::filesystem::path& file, std::string_view bytes, mode_t mode) {
    // A path ending in "/" has no file name.
    if (file.filename().empty()) return {"cannot write " + file.string() + ": not a file name"};
    const std::filesystem::path folder = folderOf(file);
    // A hidden, unique name beside the target: several writers never share a temporary file.
    std::string temp = (folder / (temporaryPrefix(file) + "XXXXXX")).string();
    // mkostemp writes the chosen name into temp, which the rename and unlink below rely on.
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return {failure("cannot create a temporary file in", folder, errno)};

    int err = 0;
    const char* step = nullptr;
    if (!writeAll(fd, bytes.data(), bytes.size())) {
        // Saved at once, because the close and unlink below may change errno.
        err = errno, step = "cannot write";
    } else if (::fchmod(fd, mode) != 0) {
        err = errno, step = "cannot set the permissions of";
    } else if (::fsync(fd) != 0) {
        err = errno, step = "cannot flush";
    }
    // The descriptor is closed on every path, but an earlier error is the one reported.
    if (::close(fd) != 0 && step == nullptr) err = errno, step = "cannot close";
    if (step == nullptr && ::rename(temp.c_str(), file.c_str()) != 0) err = errno, step = "cannot replace";
    if (step != nullptr) {
        ::unlink(temp.c_str());
        return {failure(step, file, err)};
    }
    syncFolder(folder);
    return {};
}

WriteResult writeFileAtomically(const std::filesystem::path& file, std::span<const uint8_t> bytes, mode_t mode) {
    return writeFileAtomically(file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                               mode);
}

int removeStaleTemporaries(const std::filesystem::path& file, std::chrono::seconds age) {
    const std::filesystem::path folder = folderOf(file);
    const std::string prefix = temporaryPrefix(file);
    const auto before = std::filesystem::file_time_type::clock::now() - age;
    int removed = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        // mkostemp's six characters after the prefix, and nothing else.
        if (name.size() != prefix.size() + 6 || name.rfind(prefix, 0) != 0) continue;
        std::error_code fileEc;
        if (!entry.is_regular_file(fileEc)) continue;
        const auto changed = entry.last_write_time(fileEc);
        // A recent temporary may belong to a writer still at work, so it stays.
        if (fileEc || changed > before) continue;
        if (std::filesystem::remove(entry.path(), fileEc)) ++removed;
    }
    return removed;
}

}  // namespace store
