/*
 * Finds out whether a movie was saved during an analysis and moves a recording out of the way of
 * the next one. The caller takes savedVideoNames before the analysis and hands that set to
 * savedSince afterwards. setAsideRecording then renames the recording and its view angle record
 * within the same folder.
 */
#include "video/recording_keep.h"

#include <system_error>

#include "platform/core/error_out.h"
#include "video/movie_view_angle.h"
#include "video/video_records.h"

namespace video {

std::set<std::string> savedVideoNames(const std::filesystem::path& documents) {
    std::set<std::string> names;
    std::error_code ec;
    // With an error code, a folder that cannot be opened gives an empty range, hence an empty set.
    for (const auto& item : std::filesystem::directory_iterator(documents / kSavedVideoFolder, ec))
        names.insert(item.path().filename().string());
    return names;
}

bool savedSince(const std::set<std::string>& before, const std::filesystem::path& documents) {
    // Only names are compared: a file overwritten under its old name, or one deleted, does not
    // count as saved.
    for (const std::string& name : savedVideoNames(documents))
        if (!before.contains(name)) return true;
    return false;
}

std::optional<std::filesystem::path> setAsideRecording(const std::filesystem::path& recording, std::string* error) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(recording, ec)) {
        core::setError(error, "the recording " + recording.string() + " is gone");
        return std::nullopt;
    }
    for (int n = 1; n < 1000; ++n) {
        const auto aside = recording.parent_path() / ("kept-" + std::to_string(n) + recording.extension().string());
        // Taken names are skipped: with "kept-1.mov" present, the recording becomes "kept-2.mov".
        // The search stops after 999.
        if (std::filesystem::exists(aside, ec)) continue;
        std::filesystem::rename(recording, aside, ec);
        if (ec) {
            core::setError(error, "cannot move the recording " + recording.string() + ": " + ec.message());
            return std::nullopt;
        }
        // Its view angle goes with it; without one the kept movie is measured with the camera's.
        std::filesystem::rename(viewAngleRecord(recording), viewAngleRecord(aside), ec);
        // The result of the record's rename is not looked at, since the movie has already moved
        // and may have had no record.
        return aside;
    }
    core::setError(error, "no free name beside the recording " + recording.string());
    return std::nullopt;
}

}  // namespace video
