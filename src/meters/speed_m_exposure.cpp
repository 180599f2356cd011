/*
 * Corrects a camera's exposure along a line that ties shutter time to ISO. The line and the
 * duration limits must be derived from the device before a correction can be given. Each
 * adjustment then reads the camera, computes a setting without touching the device, and applies it
 * under the configuration lock.
 */
#include "meters/speed_m_exposure.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"

namespace meters {

namespace {
constexpr double kLog2Of1000 = 9.965784284662087;  // 1/1000 s at the lowest ISO
constexpr double kLog2Of125 = 6.965784284662087;   // 1/125 s at the highest
double nanosecondGrid(double seconds) { return std::round(seconds * 1e9) / 1e9; }
}  // namespace

void SpeedMExposure::derive(const kit::ExposureDevice& device) {
    line_ = kit::ExposureLine::between(device.minISO(), device.maxISO(), kLog2Of1000, kLog2Of125);
    minDuration_ = device.minExposureDuration();
    maxDuration_ = device.maxExposureDuration();
    // Recomputed on every call, so a format with unusable limits also switches off an earlier
    // line. The ordering tested here is what the clamp in correction() relies on.
    derived_ = std::isfinite(line_.a) && std::isfinite(line_.b) && std::isfinite(line_.c) && std::isfinite(line_.d) &&
               line_.minISO > 0 && line_.maxISO > line_.minISO && minDuration_ > 0 && maxDuration_ >= minDuration_;
}

std::optional<SpeedMExposure::Setting> SpeedMExposure::correction(const Reading& r) const {
    // An offset of exactly the dead band still changes nothing, which keeps small fluctuations
    // from causing constant resets.
    if (!derived_ || !std::isfinite(r.offset) || !(std::abs(r.offset) > kDeadBand)) return std::nullopt;
    if (!(r.duration > 0) || !(r.iso > 0) || !std::isfinite(r.duration) || !std::isfinite(r.iso)) return std::nullopt;
    // A positive offset raises the value and so asks for less light: 1/125 s at ISO 100 with
    // offset 1 gives about 6.97 - 6.64 + 1 = 1.32, and the duration passed on is halved to 1/250
    // s.
    const double e = std::log2(1 / r.duration) - std::log2(r.iso) + r.offset;
    auto [duration, iso] = line_.at(e, r.duration * std::exp2(-r.offset));
    if (!std::isfinite(duration) || !std::isfinite(iso) || !(duration > 0)) return std::nullopt;
    if (r.maxFrameDuration > 0) duration = std::min(duration, r.maxFrameDuration);  // never longer than a frame
    // Clamping comes after rounding, so the rounding cannot carry the duration past the camera's
    // limits.
    duration = std::clamp(nanosecondGrid(duration), minDuration_, maxDuration_);
    if (iso < line_.minISO) iso = line_.minISO;
    // An ISO at or above the line's top is set one below it, so a maximum of 800 gives 799.
    if (iso >= line_.maxISO) iso = line_.maxISO - 1;
    return Setting{duration, float(iso)};
}

bool SpeedMExposure::adjust(kit::ExposureDevice& device) {
    if (!device.isCustomExposureSupported()) return false;
    // The values are matched by position and must follow the field order of Reading.
    const auto setting = correction({device.exposureTargetOffset(), device.exposureDuration(), device.iso(),
                                     device.activeMaxFrameDuration()});
    if (!setting) return false;
    std::string error;
    if (!device.lockForConfiguration(&error)) {
        qlog::line("exposure lock " + error);  // nothing is left pending: the next check tries again
        return false;
    }
    device.setCustomExposure(setting->duration, setting->iso);
    device.unlockForConfiguration();
    return true;
}

}  // namespace meters
