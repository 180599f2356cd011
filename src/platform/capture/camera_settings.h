#pragma once
// Where the cameras come from: the program fills this from its platform settings.
#include <string>

namespace settings {
class PlatformSettings;
}

namespace capture {

struct CameraSettings {
    std::string wideDevice;       // "/dev/videoN"; empty: no camera device, the demo clip plays
    std::string ultraWideDevice;  // empty: none
    std::string teleDevice;       // empty: none
    std::string movieFile;        // non-empty: this movie is the base camera, no device is used
    std::string demoClip;         // the movie played when no camera is configured or present
    double wideFieldOfView = 62, ultraWideFieldOfView = 104, teleFieldOfView = 34;  // degrees
    double movieFieldOfView = 60; // of the movie that plays (the demo clip's, or the wide camera's for a chosen movie)
    bool losslessMovie = false;   // the movie waits for the consumer (replays)
};

// The cameras the platform settings name; `demoClip` is where the built-in clip lies.
CameraSettings cameraSettings(const settings::PlatformSettings& platform, std::string demoClip);

}  // namespace capture
