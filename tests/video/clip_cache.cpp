#include "clip_cache.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <system_error>

namespace fs = std::filesystem;

namespace videotest {
namespace {

// Writing a clip costs far more than reading it (many seconds under the sanitizers), and CTest runs
// every test in a process of its own: the clips are kept in one folder of the build tree for all of
// them. A clip's name carries its parameters and this program's build, so a rebuilt generator never
// reads an older program's clip.
std::string buildStamp() {
    std::error_code ec;
    const auto written = fs::last_write_time("/proc/self/exe", ec);
    return ec ? std::to_string(::getpid()) : std::to_string(written.time_since_epoch().count());
}

// Clips of earlier builds go, so the folder does not grow with every rebuild.
void removeOtherBuilds(const fs::path& dir, const std::string& stamp) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(stamp + "-", 0) != 0) fs::remove(entry.path(), ec);
    }
}

}  // namespace

std::string clipFile(const SpeedClip& clip) {
    static std::mutex mutex;
    static const std::string stamp = buildStamp();
    const fs::path dir = VIDEO_CLIP_DIR;
    std::lock_guard lock(mutex);
    std::error_code ec;
    fs::create_directories(dir, ec);
    const fs::path path = dir / (stamp + "-" + clips::clipFileName(clip));
    // One writer of a clip at a time across the test processes; the others wait and find the finished
    // file. Different clips are written side by side.
    const int lockFd = ::open((path.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd >= 0) ::flock(lockFd, LOCK_EX);
    if (!fs::exists(path)) {
        removeOtherBuilds(dir, stamp);
        const fs::path partial = path.string() + ".part" + std::to_string(::getpid());
        std::string error;
        EXPECT_TRUE(clips::writeSpeedClip(partial.string(), clip, &error)) << error;
        fs::rename(partial, path, ec);
        EXPECT_FALSE(ec) << ec.message();
    }
    if (lockFd >= 0) ::close(lockFd);
    return path.string();
}

}  // namespace videotest
