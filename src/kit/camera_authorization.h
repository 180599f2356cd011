#pragma once
// Whether this program may use the camera. The capture layer answers it from the camera device
// itself (one that opens: authorised; refused with EACCES or EPERM: denied); tests use
// FakeCameraAuthorization.
#include <functional>

namespace kit {

enum class CameraAuthorizationStatus { notDetermined, restricted, denied, authorized };

class CameraAuthorization {
public:
    virtual ~CameraAuthorization() = default;

    virtual CameraAuthorizationStatus status() = 0;
    // Asks the user for access (only meaningful while notDetermined). `answer` runs once, on any
    // thread, possibly after the caller is gone.
    virtual void requestAccess(std::function<void(bool granted)> answer) = 0;
};

}  // namespace kit
