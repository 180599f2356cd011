#pragma once
// The freedesktop base folders the program keeps its files in, each with "quorvex" appended
// where the program owns the folder.
#include <filesystem>
#include <string>

namespace xdg {

std::filesystem::path home();
std::filesystem::path configDir();    // $XDG_CONFIG_HOME/quorvex
std::filesystem::path dataDir();      // $XDG_DATA_HOME/quorvex
std::filesystem::path stateDir();     // $XDG_STATE_HOME/quorvex
std::filesystem::path cacheDir();     // $XDG_CACHE_HOME/quorvex (what can be fetched again)
std::filesystem::path runtimeBase();  // $XDG_RUNTIME_DIR, else the system temp folder
std::filesystem::path picturesDir();   // $XDG_PICTURES_DIR, else ~/Pictures
std::filesystem::path documentsDir();  // $XDG_DOCUMENTS_DIR, else ~/Documents
// This user's own runtime folder: $XDG_RUNTIME_DIR/quorvex, else "quorvex-<uid>" in the system temp
// folder (shared with other users, so the name alone proves nothing: see makePrivateDir).
std::filesystem::path userRuntimeDir();

// Makes `dir` (its parent must exist) with mode 0700 unless it is there, then checks that it is a
// real folder, not a link, owned by this user, with mode 0700. Empty when it may be used, else
// why not; nothing is changed in a folder that is already there.
std::string makePrivateDir(const std::filesystem::path& dir);
// The check alone: empty when `dir` is a real folder owned by this user with mode 0700, else why not.
std::string whyNotPrivate(const std::filesystem::path& dir);

}  // namespace xdg
