#pragma once
// A camera's exposure controls as the exposure programs of the modes see them.
#include <string>

namespace kit {

// The camera as the exposure control sees it. Times in seconds.
class ExposureDevice {
public:
    virtual ~ExposureDevice() = default;
    // Granted: true; refused: false with the reason in *error. Every granted lock is unlocked.
    virtual bool lockForConfiguration(std::string* error) = 0;
    virtual void unlockForConfiguration() = 0;
    virtual bool isCustomExposureSupported() const = 0;
    virtual void setCustomExposureMode() = 0;  // called under the lock
    virtual double minISO() const = 0;        // of the active format
    virtual double maxISO() const = 0;
    virtual double minExposureDuration() const = 0;
    virtual double maxExposureDuration() const = 0;
    virtual double exposureTargetOffset() const = 0;  // EV, positive when brighter than the target
    virtual double exposureDuration() const = 0;
    virtual double iso() const = 0;
    virtual double activeMaxFrameDuration() const = 0;
    virtual void setCustomExposure(double duration, float iso) = 0;  // called under the lock
};

}  // namespace kit
