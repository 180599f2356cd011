#pragma once
// Duroz I's exposure program: shutter and ISO moved together along the program line from 1/1000 s
// at the lowest ISO to 1/125 s at the highest as the light falls, so that a passing object stays
// sharp while the light allows; an exposure never outlasts a frame. Main queue.
#include <optional>

#include "kit/exposure_device.h"
#include "kit/exposure_line.h"

namespace meters {

class SpeedMExposure {
public:
    static constexpr double kDeadBand = 0.1;  // EV: a smaller offset changes nothing

    struct Setting {
        double duration = 0;  // seconds, on a nanosecond grid
        float iso = 0;
    };
    struct Reading {
        double offset = 0;    // the camera's exposure target offset, EV
        double duration = 0;  // its exposure now
        double iso = 0;
        double maxFrameDuration = 0;
    };

    // Derives the line from the camera's active format (each time the screen appears).
    void derive(const kit::ExposureDevice& device);
    bool derived() const { return derived_; }
    // The exposure for a reading; none inside the dead band, before the line is derived, or for a
    // reading that gives no finite exposure.
    std::optional<Setting> correction(const Reading& reading) const;
    // Reads the camera and sets the corrected exposure under its configuration lock; a refused
    // lock changes nothing. True when a new exposure was set.
    bool adjust(kit::ExposureDevice& device);

private:
    kit::ExposureLine line_;
    double minDuration_ = 0, maxDuration_ = 0;
    bool derived_ = false;
};

}  // namespace meters
