#pragma once
// The saved videos as the list shows them: every movie in the saved-video folder that carries its
// creation date, newest first; deleting one; and bringing a movie from elsewhere into the folder.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace video {

struct SavedVideo {
    std::filesystem::path url;
    float size = 0;        // megabytes: bytes / 1,000,000
    double fileDate = 0;   // the movie's creation date, seconds since 1970
    std::string name;      // the file name it was imported under; empty for a recording
    double duration = 0;   // seconds
    double frameRate = 0;  // frames per second; 0 when the movie states none
};

// The folder's movies; empty when the folder is missing or unreadable. Files of no bytes, the
// movies' view-angle records and files without a creation date in their metadata (no movies,
// among them) are left out.
std::vector<SavedVideo> listSavedVideos(const std::filesystem::path& folder);

// "<name> · <date and time, medium styles> · 1.5 s at 240 fps (12.3 MB)": the user tells the
// videos apart by what they were called, when they were taken and how long and fast they are. A
// recording has no name and starts with its date.
std::string savedVideoText(const SavedVideo& video);

// Keeps `name` with a movie imported into the folder, in the movie's record.
bool keepImportedName(const std::filesystem::path& movie, const std::string& name, std::string* error = nullptr);

// Removes the file and its view angle; a file that cannot be removed stays (and is listed again
// next time).
void deleteSavedVideo(const SavedVideo& video);

// Copies the movie at `source` into the saved-video folder of `documents` under the next free
// name; the source stays where it is. A movie that does not say when it was taken is rewrapped,
// packets unchanged, into a QuickTime movie stating the time its file was last written, so the
// list can show it. The copy keeps `viewAngle` (degrees) as its view angle and `captureRate` as the
// frame rate it was filmed at, or without them those stored with the source, if any. None, with the
// reason in *error, for a file that is no movie that can be measured (video/movie_checks.h) or
// cannot be copied.
std::optional<std::filesystem::path> importMovie(const std::filesystem::path& source,
                                                 const std::filesystem::path& documents,
                                                 std::optional<double> viewAngle, std::string* error,
                                                 std::optional<double> captureRate = std::nullopt);

}  // namespace video
