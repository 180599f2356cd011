/*
 * Joins the camera permission gate to a screen, handing it the main queue, the screen's session
 * setup and a way to show alerts.
 */
#include "kit/widgets/camera_gate.h"

#include "kit/widgets/controller_kit.h"
#include "platform/dispatch/main_queue.h"

namespace kit {

std::unique_ptr<cameraAccessKit> makeCameraAccessKit(QWidget* screen, CameraAuthorization& authorization,
                                                     std::function<bool()> setupAVsession) {
    // The alert callback holds a copy of this QPointer, which turns null when the screen is
    // destroyed, so an alert raised after that is dropped instead of using a dead widget.
    QPointer<QWidget> guard(screen);
    return std::make_unique<cameraAccessKit>(authorization, dispatch::mainQueue(), std::move(setupAVsession),
                                             [guard](const std::string& title, const std::string& message) {
                                                 if (!guard.isNull())
                                                     popAlert(guard, QString::fromStdString(title),
                                                              QString::fromStdString(message));
                                             });
}

}  // namespace kit
