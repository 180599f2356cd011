/*
 * Works out the per-user folders from the environment, with fallbacks, and makes or checks private
 * ones. The path functions only build paths; makePrivateDir alone creates a folder. Variables are
 * read anew at each call, so a change to the environment shows in the next result. makePrivateDir
 * leaves the final verdict to whyNotPrivate, whether the folder was new or already there.
 */
#include "platform/core/xdg_dirs.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace xdg {
namespace {

// An XDG variable counts only when it holds an absolute path.
std::filesystem::path fromEnv(const char* name) {
    const char* value = std::getenv(name);
    // Unset, empty and relative values all give an empty path, which the callers take as the sign
    // to fall back.
    if (value == nullptr || value[0] != '/') return {};
    return value;
}

std::filesystem::path orDefault(const char* name, const char* relative) {
    auto dir = fromEnv(name);
    return dir.empty() ? home() / relative : dir;
}

}  // namespace

std::filesystem::path home() {
    if (auto dir = fromEnv("HOME"); !dir.empty()) return dir;
    if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr) return pw->pw_dir;
    return std::filesystem::temp_directory_path();
}

std::filesystem::path configDir() { return orDefault("XDG_CONFIG_HOME", ".config") / "quorvex"; }
std::filesystem::path dataDir() { return orDefault("XDG_DATA_HOME", ".local/share") / "quorvex"; }
std::filesystem::path stateDir() { return orDefault("XDG_STATE_HOME", ".local/state") / "quorvex"; }
std::filesystem::path cacheDir() { return orDefault("XDG_CACHE_HOME", ".cache") / "quorvex"; }
std::filesystem::path picturesDir() { return orDefault("XDG_PICTURES_DIR", "Pictures"); }
std::filesystem::path documentsDir() { return orDefault("XDG_DOCUMENTS_DIR", "Documents"); }

std::filesystem::path runtimeBase() {
    auto dir = fromEnv("XDG_RUNTIME_DIR");
    return dir.empty() ? std::filesystem::temp_directory_path() : dir;
}

std::filesystem::path userRuntimeDir() {
    const auto dir = fromEnv("XDG_RUNTIME_DIR");
    if (!dir.empty()) return dir / "quorvex";
    return std::filesystem::temp_directory_path() / ("quorvex-" + std::to_string(::geteuid()));
}

std::string makePrivateDir(const std::filesystem::path& dir) {
    // mkdir itself tells whether the folder is new, so there is no gap between looking and making;
    // only a new folder gets the chmod.
    if (::mkdir(dir.c_str(), 0700) == 0) {
        // The umask may have taken bits away; the folder is ours and new, so chmod reaches it.
        if (::chmod(dir.c_str(), 0700) != 0) return std::strerror(errno);
    } else if (errno != EEXIST) {
        return std::strerror(errno);
    }
    return whyNotPrivate(dir);
}

std::string whyNotPrivate(const std::filesystem::path& dir) {
    struct stat st {};
    // lstat does not follow a link, so even a link to a proper folder fails the next test.
    if (::lstat(dir.c_str(), &st) != 0) return std::strerror(errno);
    if (!S_ISDIR(st.st_mode)) return "it is not a folder";
    if (st.st_uid != ::geteuid()) return "it belongs to another user";
    // 07777 takes in the set-id and sticky bits, so 01700 is refused as well as 0755.
    if ((st.st_mode & 07777) != 0700) return "its permissions are not 0700";
    return {};
}

}  // namespace xdg
