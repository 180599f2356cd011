#pragma once
// The camera-permission gate a camera screen passes when it loads: it asks for access the first
// time, explains a refusal, and runs the screen's capture set-up when access is granted.
#include <functional>
#include <string>

#include "kit/camera_authorization.h"
#include "platform/dispatch/cancel.h"
#include "platform/dispatch/main_queue.h"

namespace kit {

struct CameraAlert {
    const char* title;
    const char* message;
};
extern const CameraAlert kCameraSetupFailed;      // the capture could not be set up
extern const CameraAlert kCameraAccessDenied;     // access was refused before
extern const CameraAlert kCameraDeniedJustNow;    // the user refused just now

// Owned by the camera screen; an answer that arrives after it is gone is dropped.
class cameraAccessKit {
public:
    // setupAVsession builds and starts the screen's capture and answers whether it is set up;
    // popAlert shows an alert with one "OK" action.
    cameraAccessKit(CameraAuthorization& authorization, dispatch::MainQueue& mainQueue,
                    std::function<bool()> setupAVsession,
                    std::function<void(const std::string& title, const std::string& message)> popAlert);

    // On the main queue, when the screen loads. Runs setupAVsession at most once per call.
    void accessCamera();

private:
    void setUp();
    void pop(const CameraAlert& alert);

    CameraAuthorization& authorization_;
    dispatch::MainQueue& mainQueue_;
    std::function<bool()> setupAVsession_;
    std::function<void(const std::string&, const std::string&)> popAlert_;
    dispatch::Lifetime lifetime_;  // last: ends before the members above go
};

}  // namespace kit
