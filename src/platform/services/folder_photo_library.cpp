/*
 * Keeps albums as folders under one root and saves JPEG bytes into them as files. Access requests,
 * album creation and saving run as jobs on a queue and report through their callback from there,
 * while access and albumExists answer directly on the caller's thread. The jobs use this object,
 * so the destructor stops the queue before the members go.
 */
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

#include "platform/core/log.h"
#include "platform/services/photo_library.h"

namespace services {
namespace {

// An album title names one folder directly under the root, nothing else.
bool safeTitle(const std::string& title) {
    return !title.empty() && title != "." && title != ".." && title.find('/') == std::string::npos &&
           title.find('\0') == std::string::npos;
}

// Local time to the second: pictures saved within the same second share a base name, and
// writeUnique tells them apart by a suffix.
std::string baseName() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "IMG_%Y%m%d_%H%M%S", &tm);
    return buf;
}

// Writes the picture under a temporary name, then links it to the first free final name, so a
// picture is never half-written and never replaces another.
SavedPhoto writeUnique(const std::filesystem::path& dir, const std::vector<unsigned char>& bytes) {
    SavedPhoto out;
    // Placed in the album itself because a hard link cannot cross file systems. The name is the
    // same for each save of this process into the folder, so two such saves must not overlap.
    const auto temp = dir / (".incoming-" + std::to_string(getpid()) + ".tmp");
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        out.error = std::strerror(errno);
        return out;
    }
    size_t done = 0;
    // write may take only part of the bytes, so the loop goes on from `done`; an interruption by a
    // signal is retried.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    // Synced before the final name exists, so that name does not appear ahead of its contents.
    const bool written = done == bytes.size() && ::fsync(fd) == 0;
    // Kept now, because close and unlink may change errno.
    const int writeErrno = errno;
    ::close(fd);
    if (!written) {
        ::unlink(temp.c_str());
        out.error = std::strerror(writeErrno);
        return out;
    }
    const std::string base = baseName();
    for (int i = 0; i < 10000; ++i) {
        const auto name = base + (i == 0 ? "" : "_" + std::to_string(i)) + ".jpg";
        const auto final = dir / name;
        // link fails with EEXIST where rename would replace the file. Only that error leads to the
        // next name: base.jpg, base_1.jpg, up to base_9999.jpg.
        if (::link(temp.c_str(), final.c_str()) == 0) {
            ::unlink(temp.c_str());
            out.ok = true;
            out.file = final;
            return out;
        }
        if (errno != EEXIST) {
            out.error = std::strerror(errno);
            break;
        }
    }
    if (out.error.empty()) out.error = "no free file name";
    ::unlink(temp.c_str());
    return out;
}

}  // namespace

FolderPhotoLibrary::FolderPhotoLibrary(std::filesystem::path root) : root_(std::move(root)), queue_("photos") {}

FolderPhotoLibrary::~FolderPhotoLibrary() { queue_.stop(); }

PhotoAccess FolderPhotoLibrary::access() const {
    std::error_code ec;
    if (!std::filesystem::exists(root_, ec)) {
        // A pictures folder that does not exist yet can be made if its parent is writable.
        return ::access(root_.parent_path().c_str(), W_OK) == 0 ? PhotoAccess::authorized : PhotoAccess::denied;
    }
    // Creating a file in a folder needs search permission as well as write permission.
    return ::access(root_.c_str(), W_OK | X_OK) == 0 ? PhotoAccess::authorized : PhotoAccess::denied;
}

void FolderPhotoLibrary::requestAccess(std::function<void(PhotoAccess)> done) {
    queue_.async([this, done = std::move(done)] { done(access()); });
}

std::filesystem::path FolderPhotoLibrary::albumDir(const std::string& title) const { return root_ / title; }

bool FolderPhotoLibrary::albumExists(const std::string& title) const {
    std::error_code ec;
    return safeTitle(title) && std::filesystem::is_directory(albumDir(title), ec);
}

void FolderPhotoLibrary::createAlbum(const std::string& title, std::function<void(bool ok)> done) {
    queue_.async([this, title, done = std::move(done)] {
        if (!safeTitle(title)) {
            qlog::line("photos: refused album title");
            done(false);
            return;
        }
        std::error_code ec;
        // Makes a missing root too, and reports no error for an album that is already there.
        std::filesystem::create_directories(albumDir(title), ec);
        if (ec) qlog::line("photos: cannot create album folder " + albumDir(title).string() + ": " + ec.message());
        done(!ec);
    });
}

void FolderPhotoLibrary::saveJpeg(const std::string& album, std::vector<unsigned char> jpeg,
                                  std::function<void(SavedPhoto)> done) {
    queue_.async([this, album, jpeg = std::move(jpeg), done = std::move(done)] {
        // Checked when the job runs, not when it is queued. A title such as ".." also ends here,
        // since albumExists refuses it.
        if (!albumExists(album)) {
            SavedPhoto failed;
            failed.error = "The album \"" + album + "\" does not exist.";
            done(failed);
            return;
        }
        done(writeUnique(albumDir(album), jpeg));
    });
}

}  // namespace services
