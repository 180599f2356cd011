#pragma once
// Which cameras this machine has, by role. Where no camera is configured or present, the base camera
// is a movie played as a live camera (the built-in demo clip).
#include <memory>
#include <string>
#include <vector>

#include "platform/capture/camera.h"
#include "platform/capture/camera_settings.h"
#include "platform/capture/device_layer.h"

namespace capture {

struct DiscoveredCameras {
    std::vector<std::shared_ptr<Camera>> cameras;  // at most one per role
    std::vector<std::string> problems;             // why a configured camera is missing
    bool demoClip = false;                         // the base camera is the built-in demo clip

    std::shared_ptr<Camera> find(Role role) const;
};

DiscoveredCameras discoverCameras(const CameraSettings& settings, DeviceLayer& layer = DeviceLayer::system());

}  // namespace capture
