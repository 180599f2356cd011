#include "distance/clinometer.h"

#include <cmath>

#include "distance/length_units.h"
#include "platform/store/user_defaults.h"

namespace distance {

namespace {
constexpr float kSmoothing = 0.06f;      // share of a new raw sample in the smoothed tilt
// Metres the camera, held in front of the user, is taken to be below their eyes: the distance is
// measured from the camera's height, the eye height less this.
constexpr float kCameraBelowEye = 0.12f;
}  // namespace

Vector3 storedOffsets(const store::UserDefaults& defaults) {
    auto read = [&](const char* key) {
        const float v = defaults.floatValue(key);
        return std::isfinite(v) ? v : 0.0f;
    };
    return {read("x_acc"), read("y_acc"), read("z_acc")};
}

void storeOffsets(store::UserDefaults& defaults, const Vector3& offsets) {
    defaults.set("x_acc", store::Value(offsets.x));
    defaults.set("y_acc", store::Value(offsets.y));
    defaults.set("z_acc", store::Value(offsets.z));
}

Clinometer::Sampled Clinometer::sample(const Vector3& raw) {
    if (calibrating_) {
        sum_.x += raw.x, sum_.y += raw.y, sum_.z += raw.z;
        if (++kcal_ < kCalibrationSamples) return Sampled::calibrating;
        finishStep();
        return Sampled::stepDone;
    }
    const Vector3 v{raw.x + ref_.x, raw.y + ref_.y, raw.z + ref_.z};
    if (kind_ == MotionKind::gravity) {
        a_ = v;
    } else {
        const float keep = 1 - kSmoothing;
        a_ = {kSmoothing * v.x + keep * a_.x, kSmoothing * v.y + keep * a_.y, kSmoothing * v.z + keep * a_.z};
    }
    hasTilt_ = true;
    return Sampled::tilt;
}

std::optional<float> Clinometer::distance(float eyeHeight, int unitIndex) const {
    if (!hasTilt_ || a_.z == 0) return std::nullopt;
    const float quotient = a_.x / a_.z;
    const float d = (eyeHeight - kCameraBelowEye * displayFactor(unitIndex)) * quotient;
    if (!std::isfinite(d)) return std::nullopt;
    return d;
}

int Clinometer::beginCalibrationStep() {
    calibrating_ = true;
    kcal_ = 0;
    sum_ = {};
    return ++calSteg_;
}

void Clinometer::finishStep() {
    calibrating_ = false;
    const float n = kCalibrationSamples;
    if (calSteg_ == 1) {
        cal_ = {-sum_.x / n, -sum_.y / n, 0};
    } else if (calSteg_ == 2) {
        // Turned half a turn about the vertical: the sensor's own bias stays, the tilt of the
        // surface changes sign, so the mean of the two removes it; z is read against 1 g down.
        cal_ = {(cal_.x - sum_.x / n) / 2, (cal_.y - sum_.y / n) / 2, (cal_.z - 1 - sum_.z / n) / 2};
        ref_ = cal_;
        finished_ = cal_;
    }
}

}  // namespace distance
