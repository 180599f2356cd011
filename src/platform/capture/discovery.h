#pragma once
// Which cameras this machine has, by role. Where no camera is configured or present, the base camera
// is a movie played as a live camera (the built-in demo clip).
#include <memory>
#include <string>
#include <vector>

#include "platform/capture/camera.h"
#include "platform/capture/device_layer.h"

namespace capture {

// Where the cameras come from (the program fills this from its platform settings).
struct CameraSettings {
    std::string wideDevice;       // "/dev/videoN"; empty: the first capture device found
    std::string ultraWideDevice;  // empty: none
    std::string teleDevice;       // empty: none
    std::string movieFile;        // non-empty: this movie is the base camera, no device is looked for
    std::string demoClip;         // the movie played when no camera is configured or present
    double wideFieldOfView = 62, ultraWideFieldOfView = 104, teleFieldOfView = 34;  // degrees
    double movieFieldOfView = 60; // of the movie file or demo clip
    bool losslessMovie = false;   // the movie waits for the consumer (replays)
};

struct DiscoveredCameras {
    std::vector<std::shared_ptr<Camera>> cameras;  // at most one per role
    std::vector<std::string> problems;             // why a configured camera is missing, for the log

    std::shared_ptr<Camera> find(Role role) const;
};

// Device nodes that may be cameras: /dev/video0 ... in number order.
std::vector<std::string> videoDeviceNodes();

DiscoveredCameras discoverCameras(const CameraSettings& settings, DeviceLayer& layer = DeviceLayer::system());

}  // namespace capture
