#include "kit/camera_access_kit.h"

#include <atomic>
#include <memory>

#include "platform/core/log.h"

namespace kit {

const CameraAlert kCameraSetupFailed{
    "Camera setup failed",
    "Can not access the camera. Restart the app by sliding it upwards from task bar. \nIf the problem continues "
    "try a cold restart of your device (hold the home and sleep keys until you see the white apple)"};
const CameraAlert kCameraAccessDenied{
    "Camera access denied",
    "Quorvex is not allowed to use the camera. \nGo to the Settings app, scroll down to 'Privacy' (icon with a "
    "hand) and turn on Quorvex in 'Camera'"};
const CameraAlert kCameraDeniedJustNow{
    "You have denied the access",
    "Quorvex can not be used without access to the camera. \nGo to the Settings app, scroll down to 'Privacy' "
    "(icon with a hand) and turn on Quorvex in 'Camera'"};

cameraAccessKit::cameraAccessKit(CameraAuthorization& authorization, dispatch::MainQueue& mainQueue,
                                 std::function<bool()> setupAVsession,
                                 std::function<void(const std::string&, const std::string&)> popAlert)
    : authorization_(authorization),
      mainQueue_(mainQueue),
      setupAVsession_(std::move(setupAVsession)),
      popAlert_(std::move(popAlert)) {}

void cameraAccessKit::accessCamera() {
    switch (authorization_.status()) {
    case CameraAuthorizationStatus::notDetermined: {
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
    case CameraAuthorizationStatus::restricted:
        qlog::line("camera access restricted");
        return;
    case CameraAuthorizationStatus::denied:
        pop(kCameraAccessDenied);
        return;
    case CameraAuthorizationStatus::authorized:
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
