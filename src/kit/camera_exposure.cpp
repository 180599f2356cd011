/*
 * Holds the camera's configuration lock in config_ and passes custom exposures through it; without
 * a lock an exposure is dropped, and a refused one is logged.
 */
#include "kit/camera_exposure.h"

#include "platform/core/log.h"

namespace kit {

bool CameraExposure::lockForConfiguration(std::string* error) {
    config_ = camera_->lockForConfiguration(error);
    return config_ != nullptr;
}

void CameraExposure::setCustomExposure(double duration, float iso) {
    if (!config_) return;
    std::string error;
    if (!config_->setCustomExposure(duration, iso, nullptr, &error)) qlog::line("exposure " + error);
}

}  // namespace kit
