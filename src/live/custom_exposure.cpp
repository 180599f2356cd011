/*
 * Steers a camera's exposure along a program line. setupExposure asks for custom mode and stores
 * the line and the duration limits in expParam; adjustExposure then takes a reading, lets
 * correction work out a setting without touching the device, and applies it under the
 * configuration lock. Until setParameters has stored usable limits, correction answers nothing, so
 * adjusting before setup leaves the camera as it is.
 */
#include "live/custom_exposure.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"

namespace live {

namespace {

// Media times here are nanosecond counts.
double toNanosecondGrid(double seconds) { return std::round(seconds * 1e9) / 1e9; }

bool allFinite(std::initializer_list<double> values) {
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

}  // namespace

void CustomExposure::setParameters(double minISO, double maxISO, double minDur, double maxDur) {
    ExposureParameters& p = expParam;
    // Assigns the base part only; the duration limits belong to the derived struct and are filled
    // in below.
    static_cast<kit::ExposureLine&>(p) = kit::ExposureLine::between(minISO, maxISO, kLog2Of1000, kLog2Of125);
    p.minDur = toNanosecondGrid(minDur);
    p.maxDur = toNanosecondGrid(maxDur);
    p.minShutter = p.minDur;
    p.maxShutter = p.maxDur;
}

std::optional<ExposureSetting> CustomExposure::correction(const ExposureReading& r, int flicker) const {
    const ExposureParameters& p = expParam;
    // The negated comparisons also reject NaN limits, which a plain <= would let through.
    if (!allFinite({p.minBv, p.maxBv, p.a, p.b, p.c, p.d}) || !(p.minDur > 0) || !(p.maxDur >= p.minDur))
        return std::nullopt;
    if (!allFinite({r.targetOffset, r.duration, r.iso, r.maxFrameDuration}) || r.duration <= 0 || r.iso <= 0)
        return std::nullopt;

    // Each call corrects half of the reported offset, so repeated calls approach the target in
    // steps. The dead band is tested on that half: 0.05 here means 0.1 EV as reported, and 0.2 EV
    // with flicker rounding on.
    const double h = 0.5 * r.targetOffset;
    if (std::abs(h) <= (flicker >= 1 ? 0.1 : 0.05)) return std::nullopt;

    // Brightness on a log2 scale, from the present setting and the correction. An offset of 1 EV
    // at 1/100 s and ISO 100 gives h = 0.5 and B = 0.5, and the scaled duration below becomes
    // about 0.0071 s.
    const double B = h + std::log2(1 / r.duration) - std::log2(r.iso);
    const double scaled = r.duration * std::exp2(-h);
    auto [duration, iso] = p.at(B, scaled);
    if (!std::isfinite(duration) || !std::isfinite(iso) || duration <= 0) return std::nullopt;

    // One exposure never outlasts a frame.
    if (r.maxFrameDuration > 0) duration = std::min(duration, r.maxFrameDuration);
    if (flicker == 1 || flicker == 2) {
        const double step = flicker == 2 ? 30 : 25;
        // At least one step: below it the rate would round to zero, an endless exposure.
        const double n = std::max(1.0, std::trunc(1 / duration / step));
        duration = 1 / (n * step);
        // Truncating the rate can lengthen the exposure, so the frame limit is applied again. At
        // step 25, 1/110 s gives n = trunc(4.4) = 4 and becomes 1/100 s.
        if (r.maxFrameDuration > 0) duration = std::min(duration, r.maxFrameDuration);
    }
    duration = std::clamp(toNanosecondGrid(duration), p.minDur, p.maxDur);

    float isoOut = static_cast<float>(iso);
    const double lo = r.formatMinISO, hi = r.formatMaxISO;
    // Values at or beyond a limit end one unit inside it: with a range of 50 to 2000, 50 becomes
    // 51 and 2500 becomes 1999.
    if (isoOut <= lo) isoOut = static_cast<float>(lo + 1);
    else if (isoOut >= hi) isoOut = static_cast<float>(hi - 1);
    // A format whose range is narrower than two units: stay inside it all the same.
    if (hi >= lo) isoOut = std::clamp(isoOut, static_cast<float>(lo), static_cast<float>(hi));
    return ExposureSetting{duration, isoOut};
}

void CustomExposure::setupExposure(kit::ExposureDevice* device) {
    if (!device) return;
    std::string error;
    if (device->lockForConfiguration(&error)) {
        if (device->isCustomExposureSupported()) device->setCustomExposureMode();
        device->unlockForConfiguration();
    } else {
        qlog::line("exposure lock " + error);
    }
    // Runs after a failed lock too, so the line and limits are still stored.
    setParameters(device->minISO(), device->maxISO(), device->minExposureDuration(),
                  device->maxExposureDuration());
}

void CustomExposure::adjustExposure(kit::ExposureDevice* device, int flicker) {
    if (!device) return;
    ExposureReading r;
    r.targetOffset = static_cast<double>(static_cast<float>(device->exposureTargetOffset()));
    r.duration = device->exposureDuration();
    r.iso = device->iso();
    r.maxFrameDuration = device->activeMaxFrameDuration();
    r.formatMinISO = device->minISO();
    r.formatMaxISO = device->maxISO();
    auto setting = correction(r, flicker);
    // Returns before the lock is taken, so a reading that needs no change does not touch the
    // configuration.
    if (!setting) return;
    std::string error;
    if (!device->lockForConfiguration(&error)) {
        qlog::line("exposure lock " + error);
        return;
    }
    device->setCustomExposure(setting->duration, setting->iso);
    device->unlockForConfiguration();
}

}  // namespace live
