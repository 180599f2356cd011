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
    float size = 0;       // megabytes: bytes / 1,000,000
    double fileDate = 0;  // the movie's creation date, seconds since 1970
};

// The folder's movies; empty when the folder is missing or unreadable. Files of no bytes, the
// movies' view-angle records and files without a creation date in their metadata (no movies,
// among them) are left out.
std::vector<SavedVideo> listSavedVideos(const std::filesystem::path& folder);

// "<date and time, medium styles> (12.3 MB)".
std::string savedVideoText(const SavedVideo& video);

// Removes the file and its view angle; a file that cannot be removed stays (and is listed again
// next time).
void deleteSavedVideo(const SavedVideo& video);

// Copies the movie at `source` into the saved-video folder of `documents` under the next free
// name; the source stays where it is. A movie that does not say when it was taken is rewrapped,
// packets unchanged, into a QuickTime movie stating the time its file was last written, so the
// list can show it. The copy keeps `viewAngle` (degrees) as its view angle, or without one the
// angle stored with the source, if any. None, with the reason in *error, for a file that is no
// movie with pictures or cannot be copied.
std::optional<std::filesystem::path> importMovie(const std::filesystem::path& source,
                                                 const std::filesystem::path& documents,
                                                 std::optional<double> viewAngle, std::string* error);

}  // namespace video
