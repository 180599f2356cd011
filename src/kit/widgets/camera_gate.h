#pragma once
// The camera-permission gate of a camera screen, with its alerts shown on that screen.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "kit/camera_access_kit.h"

namespace kit {

// `setupAVsession` builds and starts the screen's capture and answers whether it is set up. The
// screen keeps the gate for as long as it lives; call accessCamera() when the screen loads.
std::unique_ptr<cameraAccessKit> makeCameraAccessKit(QWidget* screen, CameraAuthorization& authorization,
                                                     std::function<bool()> setupAVsession);

}  // namespace kit
