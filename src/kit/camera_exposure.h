/*
 * Answers the exposure control's questions straight from one capture camera. The state it adds is
 * the configuration handle, which setCustomExposure needs, so a caller locks, sets exposures and
 * then unlocks. Limits and readings work without the lock.
 */
#pragma once
// The exposure control's view of a capture camera: lock and unlock map onto holding the camera's
// configuration lock.
#include <memory>

#include "kit/exposure_device.h"
#include "platform/capture/camera.h"

namespace kit {

class CameraExposure final : public ExposureDevice {
public:
    explicit CameraExposure(std::shared_ptr<capture::Camera> camera) : camera_(std::move(camera)) {}

    bool lockForConfiguration(std::string* error) override;
    void unlockForConfiguration() override { config_.reset(); }
    bool isCustomExposureSupported() const override { return camera_->isCustomExposureSupported(); }
    void setCustomExposureMode() override {}  // the camera switches with the first custom exposure
    // The limits are read from the active format at each call, so a caller that keeps them must
    // ask again after the format changes.
    double minISO() const override { return camera_->activeFormat().minISO; }
    double maxISO() const override { return camera_->activeFormat().maxISO; }
    double minExposureDuration() const override { return camera_->activeFormat().minExposure; }
    double maxExposureDuration() const override { return camera_->activeFormat().maxExposure; }
    double exposureTargetOffset() const override { return camera_->exposureTargetOffset(); }
    double exposureDuration() const override { return camera_->exposureDuration(); }
    double iso() const override { return camera_->iso(); }
    double activeMaxFrameDuration() const override { return camera_->activeMaxFrameDuration(); }
    void setCustomExposure(double duration, float iso) override;

private:
    std::shared_ptr<capture::Camera> camera_;
    // Non-null just while the lock is held. Declared after camera_, so a lock still held at
    // destruction goes before the camera reference does.
    std::unique_ptr<capture::Camera::Configuration> config_;
};

}  // namespace kit
