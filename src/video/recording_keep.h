#pragma once
// What becomes of a recording once its analysis is left: it stays only when the user keeps it.
// The recording screen asks unless the movie was saved during the analysis, and a kept one is set
// aside at once, so the next recording cannot overwrite it while it is copied.
#include <filesystem>
#include <optional>
#include <set>
#include <string>

namespace video {

// The names of the files in the saved-video folder of `documents`; none when it is missing.
std::set<std::string> savedVideoNames(const std::filesystem::path& documents);

// True when the saved-video folder of `documents` holds a name that `before` does not: a movie
// was saved meanwhile.
bool savedSince(const std::set<std::string>& before, const std::filesystem::path& documents);

// Moves the recording to a fresh name beside it ("kept-1.mov", ...), so the next recording does not
// overwrite it. None, with the reason in *error, when it is gone or cannot be moved.
std::optional<std::filesystem::path> setAsideRecording(const std::filesystem::path& recording, std::string* error);

}  // namespace video
