#include "platform/store/app_paths.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/log.h"
#include "platform/core/xdg_dirs.h"

namespace store {
namespace {

// Fallback folders made in this run, by base, so that one run uses one folder.
std::mutex fallbackMutex;
std::map<std::filesystem::path, std::filesystem::path> fallbacks;

std::optional<std::filesystem::path> freshPrivateDir(const std::filesystem::path& base, const std::string& name,
                                                     const std::string& why) {
    std::lock_guard lock(fallbackMutex);
    if (auto it = fallbacks.find(base); it != fallbacks.end() && xdg::whyNotPrivate(it->second).empty()) return it->second;
    qlog::line("app paths: " + (base / name).string() + " is not used as the private temporary folder: " + why);
    std::string pattern = (base / (name + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {  // mkdtemp makes the folder with mode 0700
        qlog::line("app paths: cannot make a private temporary folder in " + base.string() + ": " +
                   std::strerror(errno));
        return std::nullopt;
    }
    qlog::line("app paths: using " + pattern + " instead");
    fallbacks[base] = pattern;
    return std::filesystem::path(pattern);
}

}  // namespace

std::optional<std::filesystem::path> AppPaths::privateDirIn(const std::filesystem::path& base) {
    const std::string name = "quorvex-" + std::to_string(::geteuid());
    const std::filesystem::path dir = base / name;
    if (::mkdir(dir.c_str(), 0700) == 0) {
        // The umask may have taken bits away; 0700 is what we want, no more and no less.
        if (::chmod(dir.c_str(), 0700) != 0)
            qlog::line("app paths: cannot set the permissions of " + dir.string() + ": " + std::strerror(errno));
    } else if (errno != EEXIST) {
        return freshPrivateDir(base, name, std::strerror(errno));
    }
    // Checked after making it too: someone may have put something of theirs there first.
    if (const std::string why = xdg::whyNotPrivate(dir); !why.empty()) return freshPrivateDir(base, name, why);
    return dir;
}

std::optional<std::filesystem::path> AppPaths::temporaryDir() { return privateDirIn(xdg::runtimeBase()); }

std::filesystem::path AppPaths::documentsDir() {
    const std::filesystem::path dir = xdg::dataDir() / "Documents";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) qlog::line("app paths: cannot make " + dir.string() + ": " + ec.message());
    return dir;
}

std::filesystem::path AppPaths::picturesDir() { return xdg::picturesDir(); }

std::filesystem::path AppPaths::exportsDir() { return xdg::documentsDir() / "Quorvex"; }

}  // namespace store
