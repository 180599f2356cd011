/*
 * Runs a capture session on the wide camera and turns its frames into QImages for a distance tool.
 * setup() connects the camera and both outputs, after which frames flow to the preview feed and
 * takePhoto() asks for stills. Callbacks handed in by the owner are wrapped by lifetime_, which
 * stop() ends. The zoom calls go straight to the camera and fall back to 1 while there is none.
 */
#include "distance/screens/tool_camera.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/dispatch/main_queue.h"
#include "platform/image/convert.h"
#include "platform/image/qimage_bridge.h"

namespace distance {

namespace {

// A missing frame, a frame without pixels and a failed conversion all give nullopt, so takePhoto
// has one failure case to handle.
std::optional<QImage> pictureOf(const image::FramePtr& frame) {
    if (!frame || !frame->hasPixels()) return std::nullopt;
    auto bgra = image::toBgra(*frame, image::YuvRange::full);
    if (!bgra) return std::nullopt;
    return image::toQImage(std::move(*bgra));
}

}  // namespace

ToolCamera::ToolCamera()
    : video_(std::make_shared<capture::VideoFrameOutput>("toolFrames")),
      photo_(std::make_shared<capture::PhotoOutput>()) {}

ToolCamera::~ToolCamera() { stop(); }

bool ToolCamera::setup(const capture::DiscoveredCameras& found, std::function<void(QImage)> preview) {
    for (const auto& problem : found.problems) qlog::line("camera: " + problem);
    camera_ = found.find(capture::Role::wide);
    if (!camera_) return false;
    std::string error;
    if (!session_.addInput(camera_, &error)) {
        qlog::line("camera input: " + error);
        camera_ = nullptr;
        return false;
    }
    // Wrapped so that a frame still under way when stop() ends the lifetime does not reach the
    // owner.
    auto show = lifetime_.wrap(std::move(preview));
    // The handler holds its own copy of the feed instead of `this`, so it does not depend on the
    // ToolCamera's address.
    video_->setHandlers([preview = preview_, show](const image::FramePtr& frame) { preview.offer(frame, show); });
    session_.addOutput(video_);
    // Stills are optional: without this output the preview still runs, hasPhotoOutput() turns
    // false and takePhoto answers with a null picture.
    if (session_.canAddOutput(photo_)) session_.addOutput(photo_);
    else photo_ = nullptr;
    if (!session_.start(&error)) qlog::line("capture: " + error);
    return true;
}

void ToolCamera::stop() {
    // Ended before the session is torn down, so that no callback reaches the owner during the
    // steps below.
    lifetime_.end();
    session_.stop();
    session_.removeInputs();
    session_.removeOutputs();
}

double ToolCamera::setZoom(double zoom) {
    if (!camera_) return 1;
    std::string error;
    if (auto lock = camera_->lockForConfiguration(&error)) {
        const double most = camera_->activeFormat().maxZoom;
        // The inner max keeps the upper bound at 1 or more, because std::clamp is undefined when
        // the bounds are reversed. With a maximum of 8, a request for 12 becomes 8 and one for 0.5
        // becomes 1.
        if (!lock->setZoomFactor(std::clamp(zoom, 1.0, std::max(most, 1.0)), &error)) qlog::line("zoom: " + error);
    } else {
        qlog::line("zoom: " + error);
    }
    // Read back from the camera, so the caller learns the real zoom even when the lock or the
    // change failed.
    return camera_->zoomFactor();
}

double ToolCamera::zoom() const { return camera_ ? camera_->zoomFactor() : 1; }

double ToolCamera::maxZoom() const { return camera_ ? std::max(1.0, camera_->activeFormat().maxZoom) : 1; }

WidestFormat ToolCamera::widestFormat() const {
    return camera_ ? distance::widestFormat(camera_->formats()) : WidestFormat{};
}

void ToolCamera::takePhoto(std::function<void(QImage, double)> done) {
    auto finish = lifetime_.wrap(std::move(done));
    if (!photo_) {
        dispatch::mainQueue().post([finish]() mutable { finish(QImage(), 1.0); });
        return;
    }
    // Read now and not in the callback, since setZoom may change the camera's zoom before the
    // still comes back.
    const double zoomAtRequest = zoom();
    photo_->capturePhoto([finish, zoomAtRequest](const capture::PhotoOutput::Photo& photo) {
        QImage picture;
        if (auto p = pictureOf(photo.frame)) picture = std::move(*p);
        else qlog::line("still: " + (photo.error.empty() ? std::string("no picture") : photo.error));
        dispatch::mainQueue().post([finish, picture = std::move(picture), zoomAtRequest]() mutable {
            finish(std::move(picture), zoomAtRequest);
        });
    });
}

}  // namespace distance
