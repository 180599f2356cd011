#include "kit/camera_access_kit.h"

#include <atomic>
#include <memory>

#include "platform/core/log.h"

namespace kit {

// Said for a desktop: the camera is a device file, and this user may open it or not.
const CameraAlert kCameraSetupFailed{
    "Camera setup failed",
    "Can not access the camera. Quit Quorvex and start it again. \nIf the problem continues, restart the "
    "computer"};
const CameraAlert kCameraAccessDenied{
    "Camera access denied",
    "Quorvex is not allowed to use the camera. \nGive your user access to the camera device (on most systems: "
    "membership of the 'video' group), then log in again"};
const CameraAlert kCameraDeniedJustNow{
    "You have denied the access",
    "Quorvex can not be used without access to the camera. \nGive your user access to the camera device (on most "
    "systems: membership of the 'video' group), then log in again"};

cameraAccessKit::cameraAccessKit(capture::CameraAccess& authorization, dispatch::MainQueue& mainQueue,
                                 std::function<bool()> setupAVsession,
                                 std::function<void(const std::string&, const std::string&)> popAlert)
    : authorization_(authorization),
      mainQueue_(mainQueue),
      setupAVsession_(std::move(setupAVsession)),
      popAlert_(std::move(popAlert)) {}

void cameraAccessKit::accessCamera() {
    switch (authorization_.status()) {
    case capture::Authorization::notDetermined: {
        // The answer comes on the platform's thread; only its first call counts, and it is acted
        // on from the main queue, and only while this gate (its screen) still exists.
        auto once = std::make_shared<std::atomic<bool>>(false);
        auto onMain = lifetime_.wrap([this](bool granted) {
            if (granted)
                setUp();
            else
                pop(kCameraDeniedJustNow);
        });
        dispatch::MainQueue* queue = &mainQueue_;
        authorization_.requestAccess([once, onMain, queue](bool granted) mutable {
            if (once->exchange(true)) return;
            queue->post([onMain, granted]() mutable { onMain(granted); });
        });
        return;
    }
    case capture::Authorization::restricted:
        qlog::line("camera access restricted");
        return;
    case capture::Authorization::denied:
        pop(kCameraAccessDenied);
        return;
    case capture::Authorization::authorized:
        setUp();
        return;
    }
}

void cameraAccessKit::setUp() {
    if (!setupAVsession_ || !setupAVsession_()) pop(kCameraSetupFailed);
}

void cameraAccessKit::pop(const CameraAlert& alert) {
    if (popAlert_) popAlert_(alert.title, alert.message);
}

}  // namespace kit
