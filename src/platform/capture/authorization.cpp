/*
 * Permission is found out by trying to open the wide camera's device and closing it again, so each
 * call gives the present state and nothing is remembered. requestAccess() answers from the same
 * test before it returns, on the caller's thread.
 */
#include "platform/capture/authorization.h"

#include <cerrno>
#include <fcntl.h>

namespace capture {

DeviceCameraAccess::DeviceCameraAccess(CameraSettings settings, DeviceLayer& layer)
    : settings_(std::move(settings)), layer_(layer) {}

Authorization DeviceCameraAccess::status() {
    // A movie, or the demo clip standing in for an absent camera, needs no permission.
    if (!settings_.movieFile.empty() || settings_.wideDevice.empty()) return Authorization::authorized;
    const int fd = layer_.open(settings_.wideDevice, O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        layer_.close(fd);
        return Authorization::authorized;
    }
    // Other failures, such as a missing or busy device, say nothing about permission and count as
    // authorised.
    return errno == EACCES || errno == EPERM ? Authorization::denied : Authorization::authorized;
}

void DeviceCameraAccess::requestAccess(std::function<void(bool granted)> answer) {
    const bool granted = status() == Authorization::authorized;
    if (answer) answer(granted);
}

}  // namespace capture
