#pragma once
// What the recording screen and the saved-videos list hand to the analysis screen
// ("analyzeMovie", "analyzeVideo"): the movie's location.
#include <filesystem>

namespace video {

struct MovieHandover {
    std::filesystem::path videourl;
};

}  // namespace video
