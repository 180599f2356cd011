#pragma once
// The folders the program keeps its files in.
#include <filesystem>
#include <optional>

namespace store {

struct AppPaths {
    // The private temporary folder, "quorvex-<uid>" under $XDG_RUNTIME_DIR or the system temp folder,
    // made with mode 0700 when missing. A folder of that name that is not a real folder of ours with
    // mode 0700 is never used: a fresh private folder is made beside it instead (logged).
    // None when no private folder can be made at all (logged).
    static std::optional<std::filesystem::path> temporaryDir();

    // "$XDG_DATA_HOME/quorvex/Documents", made when missing.
    static std::filesystem::path documentsDir();

    // $XDG_PICTURES_DIR (else ~/Pictures); the photo album keeps its own folder inside.
    static std::filesystem::path picturesDir();

    // "Quorvex" in the user's documents folder ($XDG_DOCUMENTS_DIR, else ~/Documents): where the
    // exported results go, kept across logouts. Not made here: the writer makes it and says why
    // when it cannot.
    static std::filesystem::path exportsDir();

    // The check behind temporaryDir(), for any base folder.
    static std::optional<std::filesystem::path> privateDirIn(const std::filesystem::path& base);
};

}  // namespace store
