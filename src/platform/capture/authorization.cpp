#include "platform/capture/authorization.h"

#include <cerrno>
#include <fcntl.h>

namespace capture {

DeviceCameraAccess::DeviceCameraAccess(CameraSettings settings, DeviceLayer& layer)
    : settings_(std::move(settings)), layer_(layer) {}

Authorization DeviceCameraAccess::status() {
    if (!settings_.movieFile.empty()) return Authorization::authorized;
    const std::vector<std::string> devices =
        settings_.wideDevice.empty() ? videoDeviceNodes() : std::vector<std::string>{settings_.wideDevice};
    bool refused = false;
    for (const auto& path : devices) {
        const int fd = layer_.open(path, O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            layer_.close(fd);
            return Authorization::authorized;
        }
        if (errno == EACCES || errno == EPERM) refused = true;
    }
    // Refused everywhere it was tried: denied. Nothing there: the demo clip plays, no permission needed.
    return refused ? Authorization::denied : Authorization::authorized;
}

void DeviceCameraAccess::requestAccess(std::function<void(bool granted)> answer) {
    const bool granted = status() == Authorization::authorized;
    if (answer) answer(granted);
}

}  // namespace capture
