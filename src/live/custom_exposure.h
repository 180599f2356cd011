#pragma once
// Custom exposure for measuring: walks a fixed program line from 1/1000 s at the lowest ISO to
// 1/125 s at the highest ISO as the light falls, with a dead band and optional rounding of the
// shutter rate to the flicker of mains lighting.
#include <optional>
#include <string>

#include "kit/exposure_device.h"
#include "kit/exposure_line.h"

namespace live {

struct ExposureParameters : kit::ExposureLine {
    double minDur = 0, maxDur = 0;          // seconds, on a nanosecond grid
    double minShutter = 0, maxShutter = 0;
};

// What the camera reports at a correction.
struct ExposureReading {
    double targetOffset = 0;      // EV
    double duration = 0;          // current exposure, seconds
    double iso = 0;
    double maxFrameDuration = 0;  // seconds
    double formatMinISO = 0, formatMaxISO = 0;
};

struct ExposureSetting {
    double duration = 0;  // seconds, on a nanosecond grid
    float iso = 0;
};

class CustomExposure {
public:
    static constexpr double kLog2Of1000 = 9.965784284662087;
    static constexpr double kLog2Of125 = 6.965784284662087;

    ExposureParameters expParam;

    // Builds the program line for a camera's active format.
    void setParameters(double minISO, double maxISO, double minDur, double maxDur);
    // The new exposure for a reading, or none inside the dead band, before a usable program line
    // exists, or for a reading that gives no finite brightness (a zero duration, say). flicker:
    // 0 off, 1 50 Hz mains, 2 60 Hz mains.
    std::optional<ExposureSetting> correction(const ExposureReading& reading, int flicker) const;

    // With a camera: switch it to custom exposure and build the line from its active format.
    void setupExposure(kit::ExposureDevice* device);
    // Reads the camera, and sets the corrected exposure when one is due.
    void adjustExposure(kit::ExposureDevice* device, int flicker);
};

}  // namespace live
