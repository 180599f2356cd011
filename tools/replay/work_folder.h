#pragma once
// The run's own folder in the private temporary folder, so a replay never touches the user's records.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "platform/store/app_paths.h"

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

}  // namespace replay
