#pragma once
// The freedesktop base folders the program keeps its files in, each with "quorvex" appended
// where the program owns the folder.
#include <filesystem>

namespace xdg {

std::filesystem::path home();
std::filesystem::path configDir();    // $XDG_CONFIG_HOME/quorvex
std::filesystem::path dataDir();      // $XDG_DATA_HOME/quorvex
std::filesystem::path stateDir();     // $XDG_STATE_HOME/quorvex
std::filesystem::path cacheDir();     // $XDG_CACHE_HOME/quorvex (what can be fetched again)
std::filesystem::path runtimeBase();  // $XDG_RUNTIME_DIR, else the system temp folder
std::filesystem::path picturesDir();  // $XDG_PICTURES_DIR, else ~/Pictures

}  // namespace xdg
