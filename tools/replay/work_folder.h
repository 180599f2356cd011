#pragma once
// A replay's run: its own folder in the private temporary folder (removed when the run ends), its
// own records there, so a replay never touches the user's, and a manual main queue installed for
// the run, which the command runs between the session's calls.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "platform/dispatch/main_queue.h"
#include "platform/dispatch/manual_main_queue.h"
#include "platform/store/app_paths.h"
#include "platform/store/user_defaults.h"

namespace replay {

// "<temporary>/<prefix>-<pid>", made; nullopt with a message on stderr when it cannot be.
inline std::optional<std::filesystem::path> makeWorkFolder(const std::string& prefix) {
    const auto temp = store::AppPaths::temporaryDir();
    if (!temp) {
        std::fprintf(stderr, "quorvex-replay: no temporary folder\n");
        return std::nullopt;
    }
    const std::filesystem::path work = *temp / (prefix + "-" + std::to_string(::getpid()));
    std::error_code ec;
    std::filesystem::create_directories(work, ec);
    if (ec) {
        std::fprintf(stderr, "quorvex-replay: cannot make %s: %s\n", work.c_str(), ec.message().c_str());
        return std::nullopt;
    }
    return work;
}

class Run {
public:
    explicit Run(std::filesystem::path folder) : folder_{std::move(folder)}, defaults(folder_.path / "defaults.json") {
        dispatch::setMainQueue(&main);
    }
    ~Run() {
        main.runDue();
        dispatch::setMainQueue(nullptr);
    }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    const std::filesystem::path& folder() const { return folder_.path; }

private:
    // Removed last, after the records are closed.
    struct Folder {
        std::filesystem::path path;
        ~Folder() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    } folder_;

public:
    store::UserDefaults defaults;
    dispatch::ManualMainQueue main{0};
};

}  // namespace replay
