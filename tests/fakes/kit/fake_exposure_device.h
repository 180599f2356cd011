#pragma once
// A camera as the exposure programs see it: its readings are fields the test sets, its lock can be
// refused, and an exposure is taken only under a granted lock.
#include <string>

#include "kit/exposure_device.h"
#include "platform/core/error_out.h"

namespace fakes {

class FakeExposureDevice : public kit::ExposureDevice {
public:
    bool lockForConfiguration(std::string* error) override {
        if (refuse) {
            core::setError(error, "busy");
            return false;
        }
        ++locks;
        return true;
    }
    void unlockForConfiguration() override { --locks; }
    bool isCustomExposureSupported() const override { return true; }
    void setCustomExposureMode() override { custom = locks == 1; }
    double minISO() const override { return minIso; }
    double maxISO() const override { return 1600; }
    double minExposureDuration() const override { return 1e-5; }
    double maxExposureDuration() const override { return 0.5; }
    double exposureTargetOffset() const override { return offset; }
    double exposureDuration() const override { return duration; }
    double iso() const override { return isoNow; }
    double activeMaxFrameDuration() const override { return 1.0 / 30; }
    void setCustomExposure(double d, float i) override {
        if (locks == 1) {
            duration = d;
            isoNow = i;
            ++sets;
        }
    }
    bool refuse = false, custom = false;
    int locks = 0, sets = 0;
    double minIso = 25;
    double offset = 1.0, duration = 1.0 / 500, isoNow = 100;
};

}  // namespace fakes
