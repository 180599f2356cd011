#pragma once
// The clinometer's arithmetic: gravity samples (in g, the device's axes) with the stored sensor
// offsets added, the distance to a point on the ground from the eye height and the tilt, and the
// two-step calibration of the offsets on a flat surface.
#include <optional>

#include "platform/services/motion_source.h"

namespace store {
class UserDefaults;
}

namespace distance {

using Vector3 = services::MotionSample;
using services::MotionKind;

inline constexpr int kCalibrationSamples = 50;

// The offsets in "x_acc", "y_acc", "z_acc" (0 when absent).
Vector3 storedOffsets(const store::UserDefaults& defaults);
void storeOffsets(store::UserDefaults& defaults, const Vector3& offsets);

class Clinometer {
public:
    Clinometer(MotionKind kind, Vector3 offsets) : kind_(kind), ref_(offsets) {}

    enum class Sampled { tilt, calibrating, stepDone };
    // One sample: during a calibration step it is summed for the calibration, else it becomes the
    // tilt (smoothed for raw acceleration: 6 % of each new sample).
    Sampled sample(const Vector3& raw);

    // The horizontal distance in the unit of the eye height: the camera's height (the eye height
    // less 0.12 m, in that unit) times xa / za. None while there is no tilt sample yet or za is 0.
    std::optional<float> distance(float eyeHeight, int unitIndex) const;
    const Vector3& tilt() const { return a_; }
    bool hasTilt() const { return hasTilt_; }

    // Starts the next calibration step and answers its number (1, 2, then more that change nothing).
    int beginCalibrationStep();
    bool calibrating() const { return calibrating_; }
    int calibrationSamples() const { return kcal_; }
    int calibrationStep() const { return calSteg_; }
    // After step 2 has finished: the offsets it found, now in force.
    std::optional<Vector3> calibratedOffsets() const { return finished_; }
    const Vector3& offsets() const { return ref_; }

private:
    void finishStep();

    MotionKind kind_;
    Vector3 ref_;
    Vector3 a_;
    bool hasTilt_ = false;
    bool calibrating_ = false;
    int kcal_ = 0, calSteg_ = 0;
    Vector3 sum_, cal_;
    std::optional<Vector3> finished_;
};

}  // namespace distance
