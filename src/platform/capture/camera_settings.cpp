/*
 * Copies the program's platform settings into the plain strings and numbers that discoverCameras()
 * reads, so discovery depends on no settings type. Nothing is opened or checked here; a bad path
 * shows up only when discovery tries it.
 */
#include "platform/capture/camera_settings.h"

#include "platform/settings/platform_settings.h"

namespace capture {

CameraSettings cameraSettings(const settings::PlatformSettings& platform, std::string demoClip) {
    using settings::CameraRole;
    CameraSettings s;
    const settings::CameraSource source = platform.cameraSource();
    s.wideDevice = platform.cameraDevice(CameraRole::wide).string();
    s.ultraWideDevice = platform.cameraDevice(CameraRole::ultraWide).string();
    s.teleDevice = platform.cameraDevice(CameraRole::tele).string();
    s.wideFieldOfView = platform.fieldOfView(CameraRole::wide);
    s.ultraWideFieldOfView = platform.fieldOfView(CameraRole::ultraWide);
    s.teleFieldOfView = platform.fieldOfView(CameraRole::tele);
    s.demoClip = std::move(demoClip);
    // For any other source kind movieFile stays empty, which is what lets discovery go on to the
    // devices.
    if (source.kind == settings::CameraSource::Kind::movieFile) {
        s.movieFile = source.path.string();
        // Needs wideFieldOfView filled in above: a wide angle of 70 makes the movie's 70 too.
        s.movieFieldOfView = s.wideFieldOfView;  // the movie stands for the wide camera
    } else {
        s.movieFieldOfView = platform.demoClipFieldOfView();
    }
    return s;
}

}  // namespace capture
