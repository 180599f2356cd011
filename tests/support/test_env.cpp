/*
 * Builds a throwaway folder tree under the system's temporary directory and points HOME and the
 * XDG variables into it, so code that looks up its folders afterwards lands there. The tree's path
 * sits in one file-wide variable that the other sandbox functions read, so setUp has to run before
 * them. At the end, finish deletes the tree or leaves it, depending on the exit status.
 */
#include "support/test_env.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/core/log.h"

extern char** environ;

namespace testenv {
namespace {
std::filesystem::path sandbox;
}

void setUp() {
    // mkdtemp replaces the six X characters in place, so it needs this writable string, which then
    // holds the real path.
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvex-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    sandbox = pattern;

    // The names are copied first because unsetenv alters the environ array, and removing entries
    // during the walk could skip some.
    std::vector<std::string> overrides;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "QUORVEX_", 8) == 0) overrides.emplace_back(*e, std::strchr(*e, '=') - *e);
    for (const auto& name : overrides) unsetenv(name.c_str());

    for (const char* dir : {"config", "data", "state", "runtime", "pictures", "documents", "home"})
        std::filesystem::create_directories(sandbox / dir);
    // As the runtime folder must be: Qt warns about any other mode.
    std::filesystem::permissions(sandbox / "runtime", std::filesystem::perms::owner_all);
    setenv("HOME", (sandbox / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (sandbox / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (sandbox / "data").c_str(), 1);
    setenv("XDG_STATE_HOME", (sandbox / "state").c_str(), 1);
    setenv("XDG_CACHE_HOME", (sandbox / "cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (sandbox / "runtime").c_str(), 1);
    setenv("XDG_PICTURES_DIR", (sandbox / "pictures").c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", (sandbox / "documents").c_str(), 1);
    qlog::setFile(sandbox / "state" / "test.log");
}

int finish(int status) {
    if (status == 0 && !sandbox.empty()) {
        // With an error code, a failed removal neither throws nor changes the status returned.
        std::error_code ec;
        std::filesystem::remove_all(sandbox, ec);
    }
    return status;
}

std::filesystem::path root() { return sandbox; }

std::filesystem::path freshDir(const char* name) {
    auto dir = sandbox / "fresh" / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace testenv
