#pragma once
// May this program use the camera? Here: a camera device that opens is authorised, one the system
// refuses (EACCES, EPERM) is denied; a movie standing in for the camera needs no permission.
// "Not determined" and "restricted" exist for the fake: this system never asks the user.
#include <functional>
#include <string>

#include "platform/capture/device_layer.h"
#include "platform/capture/discovery.h"

namespace capture {

enum class Authorization { notDetermined, restricted, denied, authorized };

class CameraAccess {
public:
    virtual ~CameraAccess() = default;
    virtual Authorization status() = 0;
    // Asks for access; `answer` gets whether it was granted, on any thread.
    virtual void requestAccess(std::function<void(bool granted)> answer) = 0;
};

class DeviceCameraAccess final : public CameraAccess {
public:
    explicit DeviceCameraAccess(CameraSettings settings, DeviceLayer& layer = DeviceLayer::system());
    Authorization status() override;
    void requestAccess(std::function<void(bool granted)> answer) override;  // answers at once

private:
    CameraSettings settings_;
    DeviceLayer& layer_;
};

}  // namespace capture
