/*
 * Holds a camera's settings and stream state for backends that supply the apply and streaming
 * calls. Settings change through the one Configuration that lockForConfiguration() hands out: each
 * setter checks the request, calls the backend with mutex_ released, and records the new values
 * only if it succeeded. Frames come in through deliver(), which zooms them, completes waiting
 * exposure changes and passes them to the sink. streamMutex_ guards starting and stopping, mutex_
 * the settings; where both are needed, streamMutex_ is taken first.
 */
#include "platform/capture/camera.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/capture/metering.h"
#include "platform/capture/zoom.h"

namespace capture {
namespace {

// Always returns false, so a caller can refuse in one return statement; a null `error` drops the
// words.
bool refuse(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return false;
}

std::string rateText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3g fps", 1 / seconds);
    return text;
}

}  // namespace

const char* roleName(Role role) {
    switch (role) {
    case Role::wide: return "wide";
    case Role::ultraWide: return "ultra-wide";
    case Role::tele: return "tele";
    }
    return "?";
}

Camera::Camera(std::string id, std::string name, Role role)
    : id_(std::move(id)), name_(std::move(name)), role_(role) {}

Camera::~Camera() = default;

std::vector<Format> Camera::formats() const {
    std::lock_guard lock(mutex_);
    return formats_;
}

Format Camera::activeFormat() const {
    std::lock_guard lock(mutex_);
    // An index outside the list, as with no formats at all, gives a default Format instead of a
    // bad read.
    return active_ < formats_.size() ? formats_[active_] : Format{};
}

double Camera::activeMinFrameDuration() const {
    std::lock_guard lock(mutex_);
    return minFrameDuration_;
}

double Camera::activeMaxFrameDuration() const {
    std::lock_guard lock(mutex_);
    return maxFrameDuration_;
}

double Camera::zoomFactor() const {
    std::lock_guard lock(mutex_);
    return zoom_;
}

bool Camera::isCustomExposureSupported() const {
    std::lock_guard lock(mutex_);
    return customExposure_;
}

double Camera::exposureDuration() const {
    std::lock_guard lock(mutex_);
    return exposureDuration_;
}

double Camera::iso() const {
    std::lock_guard lock(mutex_);
    return iso_;
}

image::FrameMetadata Camera::frameMetadata() const {
    std::lock_guard lock(mutex_);
    image::FrameMetadata m;
    if (exposureDuration_ > 0) m.exposureSeconds = exposureDuration_;
    if (iso_ > 0) m.iso = iso_;
    return m;
}

void Camera::setFormats(std::vector<Format> formats, size_t activeIndex, double frameDuration) {
    std::lock_guard lock(mutex_);
    formats_ = std::move(formats);
    active_ = activeIndex;
    minFrameDuration_ = maxFrameDuration_ = frameDuration;
}

void Camera::setExposureState(bool customSupported, double duration, double iso) {
    std::lock_guard lock(mutex_);
    customExposure_ = customSupported;
    exposureDuration_ = duration;
    iso_ = iso;
}

// Backend calls report failure by a non-empty text, so a camera that does not override this one
// refuses every custom exposure.
std::string Camera::applyExposure(double, double) { return "this camera has no custom exposure"; }

bool Camera::applyOpticalZoom(double) { return false; }

std::unique_ptr<Camera::Configuration> Camera::lockForConfiguration(std::string* error) {
    // Asked before mutex_ is taken, so an override may use the getters, which lock it. Its answer
    // counts only after the disconnected and already locked cases.
    const std::string refusal = lockRefusal();
    std::lock_guard lock(mutex_);
    if (gone_) return refuse(error, "camera " + id_ + " is disconnected"), nullptr;
    if (locked_) return refuse(error, "camera " + id_ + " is locked for configuration elsewhere"), nullptr;
    if (!refusal.empty()) return refuse(error, refusal), nullptr;
    locked_ = true;
    // The configuration shares ownership of the camera, so its destructor can still clear locked_;
    // the camera itself must be held by a shared_ptr.
    return std::unique_ptr<Configuration>(new Configuration(shared_from_this()));
}

Camera::Configuration::~Configuration() {
    std::lock_guard lock(camera_->mutex_);
    camera_->locked_ = false;
}

// Takes the camera's own entry for the mode asked for, not the caller's copy, and runs it at its
// highest rate: a maximum of 60 fps sets both frame durations to 1/60 s. A backend refusal leaves
// the recorded state as it was.
bool Camera::Configuration::setActiveFormat(const Format& format, std::string* error) {
    Camera& c = *camera_;
    Format chosen;
    size_t index = 0;
    {
        std::lock_guard lock(c.mutex_);
        auto it = std::find_if(c.formats_.begin(), c.formats_.end(),
                               [&](const Format& f) { return f.sameMode(format); });
        if (it == c.formats_.end()) return refuse(error, "camera " + c.id_ + " offers no " + format.describe());
        chosen = *it;
        index = static_cast<size_t>(it - c.formats_.begin());
    }
    if (chosen.maxRate() <= 0) return refuse(error, "format " + chosen.describe() + " has no frame rate");
    const double duration = 1 / chosen.maxRate();
    // The backend call runs unlocked: a restarting stream stamps frames from the settings.
    const std::string why = c.applyFormat(chosen, duration);
    if (!why.empty()) return refuse(error, why);
    double zoom;
    {
        std::lock_guard lock(c.mutex_);
        c.active_ = index;
        c.minFrameDuration_ = c.maxFrameDuration_ = duration;
        // The zoom is kept as far as the new format allows: 4 becomes 2 under a maxZoom of 2, and
        // a maxZoom below 1 still gives 1.
        c.zoom_ = std::min(c.zoom_, std::max(1.0, chosen.maxZoom));
        zoom = c.zoom_;
    }
    // Asked again for each format, since the answer decides whether deliver() must do the zooming
    // itself.
    const bool optical = c.applyOpticalZoom(zoom);
    std::lock_guard lock(c.mutex_);
    c.opticalZoom_ = optical;
    return true;
}

bool Camera::Configuration::setActiveMinFrameDuration(double seconds, std::string* error) {
    Camera& c = *camera_;
    const Format format = c.activeFormat();
    // Written as a negation so that NaN is refused too, along with zero and negative durations.
    if (!(seconds > 0) || !format.supportsRate(1 / seconds))
        return refuse(error, rateText(seconds) + " is not offered by " + format.describe());
    // An unchanged duration does not trouble the backend.
    if (seconds != c.activeMinFrameDuration()) {
        const std::string why = c.applyFrameDuration(seconds);
        if (!why.empty()) return refuse(error, why);
    }
    std::lock_guard lock(c.mutex_);
    c.minFrameDuration_ = seconds;
    // Keeps the maximum at or above the minimum: with both at 1/60 s, a new minimum of 1/30 s
    // lifts the maximum to 1/30 s.
    c.maxFrameDuration_ = std::max(c.maxFrameDuration_, seconds);
    return true;
}

bool Camera::Configuration::setActiveMaxFrameDuration(double seconds, std::string* error) {
    Camera& c = *camera_;
    const Format format = c.activeFormat();
    if (!(seconds > 0) || !format.supportsRate(1 / seconds))
        return refuse(error, rateText(seconds) + " is not offered by " + format.describe());
    // A maximum below the current minimum pulls the minimum down with it and needs the backend:
    // from 1/30 s, asking for 1/60 s sets both to 1/60 s. A longer maximum is only recorded,
    // because the backend is given the minimum.
    if (seconds < c.activeMinFrameDuration()) {
        const std::string why = c.applyFrameDuration(seconds);
        if (!why.empty()) return refuse(error, why);
        std::lock_guard lock(c.mutex_);
        c.minFrameDuration_ = seconds;
    }
    std::lock_guard lock(c.mutex_);
    c.maxFrameDuration_ = seconds;
    return true;
}

bool Camera::Configuration::setZoomFactor(double factor, std::string* error) {
    Camera& c = *camera_;
    if (!std::isfinite(factor)) return refuse(error, "zoom factor is not a number");
    // Out-of-range factors are limited, not refused: with a maxZoom of 3, 5 gives 3 and 0.5 gives
    // 1.
    const double zoom = std::clamp(factor, 1.0, std::max(1.0, c.activeFormat().maxZoom));
    const bool optical = c.applyOpticalZoom(zoom);
    std::lock_guard lock(c.mutex_);
    c.zoom_ = zoom;
    c.opticalZoom_ = optical;
    return true;
}

bool Camera::Configuration::setCustomExposure(double duration, double iso, ExposureCompletion completion,
                                              std::string* error) {
    Camera& c = *camera_;
    if (!c.isCustomExposureSupported()) return refuse(error, "camera " + c.id_ + " has no custom exposure");
    if (!std::isfinite(duration) || !std::isfinite(iso)) return refuse(error, "exposure is not a number");
    const Format f = c.activeFormat();
    // std::clamp needs its upper bound not to be below the lower one; the inner max ensures that
    // even for a format whose maximum was left at zero.
    duration = std::clamp(duration, f.minExposure, std::max(f.minExposure, f.maxExposure));
    iso = std::clamp(iso, f.minISO, std::max(f.minISO, f.maxISO));
    const std::string why = c.applyExposure(duration, iso);
    if (!why.empty()) return refuse(error, why);
    bool waiting = false;
    {
        std::lock_guard lock(c.mutex_);
        c.exposureDuration_ = duration;
        c.iso_ = iso;
    }
    {
        // Held while the completion is queued, so stop() cannot slip in between the streaming
        // check and the push and leave it waiting for a frame that never comes.
        std::lock_guard stream(c.streamMutex_);
        if (c.streaming_ && completion) {
            std::lock_guard lock(c.mutex_);
            c.exposureWaits_.push_back(std::move(completion));
            waiting = true;
        }
    }
    // Without a stream no frame will confirm the change, so the completion runs at once with time
    // 0. After a refusal it is not called at all.
    if (!waiting && completion) completion(0);
    return true;
}

bool Camera::start(FrameSink frames, ErrorSink errors, std::string* error) {
    std::lock_guard stream(streamMutex_);
    {
        std::lock_guard lock(mutex_);
        if (gone_) return refuse(error, "camera " + id_ + " is disconnected");
    }
    if (streaming_) return refuse(error, "camera " + id_ + " is already streaming");
    // The sinks are in place before streaming starts, because a frame may arrive before
    // startStreaming() returns.
    frames_ = std::move(frames);
    errors_ = std::move(errors);
    const std::string why = startStreaming();
    if (!why.empty()) {
        frames_ = nullptr;
        errors_ = nullptr;
        return refuse(error, why);
    }
    streaming_ = true;
    return true;
}

// Does nothing when not streaming. A sink must not call this: the join would wait for the thread
// the sink is running on.
void Camera::stop() {
    {
        std::lock_guard stream(streamMutex_);
        if (!streaming_) return;
        stopStreaming();  // joins the capture thread: the sinks are no longer used after this
        streaming_ = false;
        frames_ = nullptr;
        errors_ = nullptr;
    }
    finishExposureWaits(0);  // unlocked: a completion may ask the camera anything
}

bool Camera::isStreaming() const {
    std::lock_guard stream(streamMutex_);
    return streaming_;
}

void Camera::finishExposureWaits(double frameTime) {
    std::vector<ExposureCompletion> waits;
    {
        std::lock_guard lock(mutex_);
        // Swapping the list out lets each completion run once and without the lock; one that sets
        // another exposure queues into the fresh list, for a later frame.
        waits.swap(exposureWaits_);
    }
    for (auto& w : waits) w(frameTime);
}

void Camera::deliver(image::FramePtr frame) {
    double zoom;
    {
        std::lock_guard lock(mutex_);
        // Zoom the backend already does optically must not be applied a second time to the pixels.
        zoom = opticalZoom_ ? 1 : zoom_;
    }
    frame = zoomToPreset(frame, zoom);
    if (!frame) return;
    if (frame->hasPixels()) targetOffset_.store(meteredTargetOffset(*frame));
    // Completions get this frame's time, and run before the sink sees the frame. A frame dropped
    // above leaves them waiting for the next one.
    finishExposureWaits(frame->time());
    if (frames_) frames_(frame);
}

// Waiting completions are released with time 0 before the error is reported. With `gone` set,
// later start() and lockForConfiguration() calls are refused. The stream still counts as running
// until stop() is called.
void Camera::fail(const std::string& error, bool gone) {
    if (gone) {
        std::lock_guard lock(mutex_);
        gone_ = true;
    }
    finishExposureWaits(0);
    if (errors_) errors_(error);
}

}  // namespace capture
