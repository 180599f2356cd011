#include "platform/core/xdg_dirs.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace xdg {
namespace {

// An XDG variable counts only when it holds an absolute path.
std::filesystem::path fromEnv(const char* name) {
    const char* value = std::getenv(name);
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

std::filesystem::path runtimeBase() {
    auto dir = fromEnv("XDG_RUNTIME_DIR");
    return dir.empty() ? std::filesystem::temp_directory_path() : dir;
}

}  // namespace xdg
