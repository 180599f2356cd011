/*
 * Runs one capture session with a single camera input and two outputs, for frames and photos.
 * setup picks the cameras and must succeed before the lens or frame rate can be changed;
 * selectLens then swaps the input or zooms, and setFrameRate acts on the camera in use.
 * currentCamera_ and exposure_ change together, and the field of view and frame rate are read back
 * from the camera, so they show what was granted rather than what was asked.
 */
#include "kit/live_camera.h"

#include <cmath>

#include "platform/core/log.h"

namespace kit {

namespace {

// What the screen says of the cameras the discovery missed, and what it shows instead.
std::string discoveryProblem(const capture::DiscoveredCameras& found, bool hasBase) {
    // Each problem ends in a newline, and the last one is removed when no sentence follows. That
    // removal needs at least one problem, which the callers check first.
    std::string message;
    for (const auto& problem : found.problems) message += problem + "\n";
    if (!hasBase) message += "There is no camera picture.";
    else if (found.demoClip) message += "The demo clip plays instead.";
    else message.pop_back();
    return message;
}

}  // namespace

void LiveCamera::report(const std::string& message) const {
    if (failures_) failures_(message);
}

LiveCamera::LiveCamera()
    : video_(std::make_shared<capture::VideoFrameOutput>("liveFrames")),
      photoOutput_(std::make_shared<capture::PhotoOutput>()) {}

LiveCamera::~LiveCamera() { stop(); }

bool LiveCamera::setup(const capture::DiscoveredCameras& found, capture::VideoFrameOutput::FrameHandler frames,
                       capture::VideoFrameOutput::DropHandler drops, FailureHandler failures, std::string* why) {
    // Stored before anything can fail, because report() goes through it.
    failures_ = std::move(failures);
    for (const auto& problem : found.problems) qlog::line("camera: " + problem);
    baseCam_ = found.find(capture::Role::wide);
    wideCam_ = found.find(capture::Role::ultraWide);
    teleCam_ = found.find(capture::Role::tele);
    if (!baseCam_) {
        wideCam_ = teleCam_ = nullptr;
        qlog::line("camera: no back camera found");
        // A caller that passes why gets the reason there and the handler stays silent, so one
        // failure is not told twice.
        if (why != nullptr) *why = found.problems.empty() ? "there is no camera" : discoveryProblem(found, false);
        else if (!found.problems.empty()) report(discoveryProblem(found, false));
        return false;
    }
    if (!found.problems.empty()) report(discoveryProblem(found, true));
    std::string error;
    if (!avSession_.addInput(baseCam_, &error)) {
        qlog::line("camera input: " + error);
        if (why != nullptr) *why = error;
        else report(error);
        baseCam_ = nullptr;
        return false;
    }
    currentCamera_ = baseCam_;
    exposure_ = std::make_unique<CameraExposure>(currentCamera_);
    // The handlers are in place before the session starts, so the first frames already have
    // somewhere to go.
    video_->setHandlers(std::move(frames), std::move(drops));
    avSession_.addOutput(video_);
    avSession_.addOutput(photoOutput_);
    // The capture thread gets its own copy: it must not wait for the session it runs in.
    avSession_.setRuntimeErrorHandler([failures = failures_](const std::string& why) {
        if (failures) failures(why);
    });
    camFov_ = fovFactor(baseCam_->activeFormat().fieldOfView, 1);
    // The shortest frame duration sets the highest rate: 1/60 s gives 60 fps.
    frameRate_ = 1 / baseCam_->activeMinFrameDuration();
    if (!avSession_.start(&error)) {
        qlog::line("capture: " + error);
        report(error);
    }
    // True means that the camera input was added; a failed start is logged and reported but does
    // not change the answer.
    return true;
}

// Lens 2 takes the tele camera, or the base camera at zoom 2 when there is none. Lens 0 takes the
// ultra-wide if it was found; everything else is the base camera at zoom 1.
double LiveCamera::selectLens(int cameraLens) {
    std::shared_ptr<capture::Camera> wanted = baseCam_;
    double zoom = 1;
    if (cameraLens == 2) {
        if (teleCam_) wanted = teleCam_;
        else zoom = 2;
    } else if (cameraLens == 0 && wideCam_) {
        wanted = wideCam_;
    }
    if (!wanted) {
        if (currentCamera_) qlog::line("camera: no camera for lens " + std::to_string(cameraLens));
        return camFov_;
    }
    if (wanted != currentCamera_) {
        std::string error;
        // The old input is removed before the new one is added, inside one configuration block. If
        // the new camera is refused the previous one is put back, and the early return waits until
        // the block has been committed.
        avSession_.beginConfiguration();
        avSession_.removeInputs();
        const bool added = avSession_.addInput(wanted, &error);
        if (!added) {
            qlog::line("camera input: " + error);
            if (currentCamera_) avSession_.addInput(currentCamera_);
        }
        if (!avSession_.commitConfiguration(&error)) {
            qlog::line("capture: " + error);
            report(error);
        }
        if (!added) return camFov_;
        currentCamera_ = wanted;
        // CameraExposure is bound to one camera, so it is rebuilt here; a pointer to the old one
        // is no longer valid after a lens change.
        exposure_ = std::make_unique<CameraExposure>(currentCamera_);
    }
    bool zoomed = false;
    // Compared with the camera's own factor, so returning from zoom 2 to the plain base camera
    // resets it to 1 even though the camera is unchanged.
    if (currentCamera_->zoomFactor() != zoom) {
        std::string error;
        auto lock = currentCamera_->lockForConfiguration(&error);
        if (!lock || !lock->setZoomFactor(zoom, &error)) qlog::line("zoom: " + error);
        else zoomed = true;
    }
    // Uses the zoom the camera reports, so a refused zoom still leaves a field of view that
    // matches the picture.
    camFov_ = fovFactor(currentCamera_->activeFormat().fieldOfView, currentCamera_->zoomFactor());
    if (zoomed) qlog::line(" zoom fov " + std::to_string(camFov_));
    return camFov_;
}

// Returns the granted rate, or 0 without a camera. fps must be above 0, as it is a divisor.
double LiveCamera::setFrameRate(int fps) {
    if (!currentCamera_) return 0;
    std::string error;
    if (auto lock = currentCamera_->lockForConfiguration(&error)) {
        // Both durations get the same value, 1/240 s for 240 fps, to hold the rate steady; if the
        // first is refused the second is not tried.
        if (!lock->setActiveMaxFrameDuration(1.0 / fps, &error) || !lock->setActiveMinFrameDuration(1.0 / fps, &error))
            qlog::line("frame rate " + std::to_string(fps) + " refused: " + error);
    } else {
        qlog::line("frame rate " + std::to_string(fps) + ": " + error);
    }
    frameRate_ = 1 / currentCamera_->activeMinFrameDuration();
    qlog::line("frame rate asked " + std::to_string(fps) + " fps, granted " + std::to_string(frameRate_) + " fps");
    return frameRate_;
}

void LiveCamera::stop() { avSession_.stop(); }

}  // namespace kit
