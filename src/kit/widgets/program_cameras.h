#pragma once
// The cameras of the platform settings, with the demo clip rendered at build time beside the
// program as the stand-in where no camera is configured or present.
#include <string>

#include "platform/capture/discovery.h"

namespace capture {
class CameraAccess;
}

namespace kit {

// "<build>/resources/demo/demo.mov" found from the program's folder; empty when it is not there.
std::string demoClipPath();

capture::DiscoveredCameras programCameras();

// Whether the program may use those cameras: what every camera screen's permission gate asks.
capture::CameraAccess& programCameraAccess();

}  // namespace kit
