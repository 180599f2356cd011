/*
 * Turns a camera's exposure reading into a new shutter time and ISO, and requests it from the
 * camera. The loop passes offset, duration and ISO to the pure correction function, which looks up
 * the exposure line and clamps the result. A shared atomic mark stays set from before the request
 * until its completion or a failure, so requests don't overlap. A camera must be set before a
 * correction can do anything.
 */
#include "video/video_exposure.h"

#include <cmath>

#include "platform/capture/camera.h"
#include "platform/core/log.h"

namespace video {

VideoExposureLine::VideoExposureLine(double minIso, double maxIso, double minDuration, double maxDuration)
    : kit::ExposureLine(between(minIso, maxIso, kLog2Of500, kLog2Of125)), minDur(minDuration), maxDur(maxDuration) {}

std::optional<VideoExposureSetting> videoExposureCorrection(const VideoExposureLine& p, double offset,
                                                            double duration, double iso, int frmRate) {
    // Negating the comparison also turns a NaN offset away.
    if (!(std::abs(offset) > 0.1)) return std::nullopt;
    if (!(duration > 0) || !(iso > 0) || !std::isfinite(duration) || !std::isfinite(iso)) return std::nullopt;
    // At 1/250 s, ISO 100 and offset +1, B is 7.97 - 6.64 + 1 = 2.32 and the scaled duration is
    // 1/500 s: one stop too bright halves the time.
    const double B = std::log2(1 / duration) - std::log2(iso) + offset;
    const double scaled = duration * std::exp2(-offset);
    auto [t, i] = p.at(B, scaled);
    if (!std::isfinite(t) || !std::isfinite(i) || !(t > 0)) return std::nullopt;
    if (frmRate > 0) t = std::min(t, 1.0 / frmRate);
    t = std::round(t * 1e9) / 1e9;
    if (t < p.minDur) t = p.minDur;
    else if (t > p.maxDur) t = p.maxDur;
    float isoOut = static_cast<float>(i);
    if (isoOut < p.minISO) isoOut = static_cast<float>(p.minISO);
    else if (isoOut >= p.maxISO) isoOut = static_cast<float>(p.maxISO - 1);
    return VideoExposureSetting{t, isoOut};
}

VideoExposureLoop::VideoExposureLoop() : busy_(std::make_shared<std::atomic<bool>>(false)) {}

void VideoExposureLoop::setCamera(std::shared_ptr<capture::Camera> camera, int frmRate) {
    camera_ = std::move(camera);
    frmRate_ = frmRate;
    expParam_ = false;  // the next correction computes the line for this camera
}

bool VideoExposureLoop::adjustExposure() {
    if (!camera_) return false;
    const double offset = camera_->exposureTargetOffset();
    if (!(std::abs(offset) > 0.1)) return false;
    if (!expParam_) {
        const capture::Format f = camera_->activeFormat();
        line_ = VideoExposureLine(f.minISO, f.maxISO, f.minExposure, f.maxExposure);
        expParam_ = true;
    }
    if (camera_->isAdjustingExposure() || busy_->load()) return false;
    const auto setting = videoExposureCorrection(line_, offset, camera_->exposureDuration(), camera_->iso(), frmRate_);
    if (!setting) return false;
    // Set before the request, because the completion may run on another thread and its clearing
    // must come last.
    busy_->store(true);
    std::string error;
    auto lock = camera_->lockForConfiguration(&error);
    if (!lock) {
        busy_->store(false);
        return false;
    }
    // The callback holds its own reference to the mark, so it can still run after this loop is
    // gone.
    if (!lock->setCustomExposure(setting->duration, setting->iso, [busy = busy_](double) { busy->store(false); },
                                 &error)) {
        qlog::line("exposure " + error);
        busy_->store(false);
        return false;
    }
    return true;
}

}  // namespace video
