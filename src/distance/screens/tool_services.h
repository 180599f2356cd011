#pragma once
// What the distance tools work with: the program's records, cameras, tilt and position sources
// and HTTP client, unless a test installs others. Main thread only.
#include <functional>
#include <memory>

#include "platform/capture/discovery.h"

namespace capture {
class CameraAccess;
}
namespace net {
class HttpClient;
}
namespace services {
class MotionSource;
class PositionSource;
}
namespace store {
class UserDefaults;
}

namespace distance {

struct ToolServices {
    std::function<capture::DiscoveredCameras()> discoverCameras;
    capture::CameraAccess* cameraAccess = nullptr;
    std::function<std::unique_ptr<services::MotionSource>()> motion;
    std::function<std::unique_ptr<services::PositionSource>()> position;
    std::function<double()> wallClock;  // seconds since 1970
    double positionPatience = 10;       // seconds the map waits for a position before it says how to give one
};

// The installed services, else the program's: the platform settings' cameras, tilt and position.
const ToolServices& toolServices();
void setToolServices(const ToolServices* services);  // null: the program's again

store::UserDefaults& toolDefaults();
net::HttpClient* toolHttp();

}  // namespace distance
