/*
 * Finds the demo clip and passes its path into the camera settings, for discovery as well as for
 * the access check.
 */
#include "kit/widgets/program_cameras.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "platform/capture/authorization.h"
#include "platform/capture/camera_settings.h"
#include "platform/settings/platform_settings.h"

namespace kit {

std::string demoClipPath() {
    const QDir bin(QCoreApplication::applicationDirPath());
    // The folder beside the program's own is tried first, then one inside it.
    for (const char* relative : {"../resources/demo/demo.mov", "resources/demo/demo.mov"}) {
        const QFileInfo file(bin.filePath(QString::fromUtf8(relative)));
        if (file.isFile()) return file.canonicalFilePath().toStdString();
    }
    return {};
}

capture::DiscoveredCameras programCameras() {
    return capture::discoverCameras(capture::cameraSettings(*settings::platform(), demoClipPath()));
}

capture::CameraAccess& programCameraAccess() {
    // The settings are read once, at the first call, whereas programCameras reads them at every
    // call.
    static capture::DeviceCameraAccess access(capture::cameraSettings(*settings::platform(), demoClipPath()));
    return access;
}

}  // namespace kit
