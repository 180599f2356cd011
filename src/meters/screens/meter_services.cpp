/*
 * Hands the screens one speaker and one photo library, chosen at each call: the installed one if
 * there is one, else the program's own, made on the first call that needs it.
 */
#include "meters/screens/meter_services.h"

#include <memory>

#include "platform/services/photo_library.h"
#include "platform/services/speaker.h"
#include "platform/settings/platform_settings.h"
#include "platform/store/app_paths.h"

namespace meters {

namespace {

services::Speaker* installedSpeaker = nullptr;
services::PhotoLibrary* installedPhotos = nullptr;

}  // namespace

services::Speaker& meterSpeaker() {
    if (installedSpeaker != nullptr) return *installedSpeaker;
    // audioEnabled() is asked once, when the speaker is made; a setting changed later does not
    // reach this speaker.
    static const std::unique_ptr<services::Speaker> speaker =
        services::makeSpeaker(settings::platform()->audioEnabled());
    return *speaker;
}

services::PhotoLibrary& meterPhotos() {
    if (installedPhotos != nullptr) return *installedPhotos;
    static services::FolderPhotoLibrary photos(store::AppPaths::picturesDir());
    return photos;
}

void setMeterSpeaker(services::Speaker* speaker) { installedSpeaker = speaker; }
void setMeterPhotos(services::PhotoLibrary* photos) { installedPhotos = photos; }

}  // namespace meters
