#pragma once
// The camera of a distance tool: the base camera in a session with a video-frame output for the
// preview and a photo output for stills, and its zoom. Pictures reach the main queue as QImages;
// none arrives after stop() or once the owner is gone.
#include <QImage>
#include <atomic>
#include <functional>
#include <memory>

#include "distance/stadimetric.h"
#include "kit/widgets/preview_feed.h"
#include "platform/capture/discovery.h"
#include "platform/capture/photo_output.h"
#include "platform/capture/session.h"
#include "platform/capture/video_output.h"
#include "platform/dispatch/cancel.h"

namespace distance {

class ToolCamera {
public:
    ToolCamera();
    ~ToolCamera();

    // Builds and starts the session on the base camera; false without one or when it cannot be added.
    bool setup(const capture::DiscoveredCameras& found, std::function<void(QImage)> preview);
    void stop();

    bool hasCamera() const { return camera_ != nullptr; }
    // The zoom in force after asking for `zoom` (within the active format's range); 1 without a camera.
    double setZoom(double zoom);
    double zoom() const;
    double maxZoom() const;  // of the active format; 1 without a camera
    WidestFormat widestFormat() const;

    // A still of the newest frame with the zoom it was taken at; `done` runs on the main queue
    // with a null picture when none could be made.
    void takePhoto(std::function<void(QImage, double zoom)> done);
    bool hasPhotoOutput() const { return photo_ != nullptr; }

private:
    std::shared_ptr<capture::Camera> camera_;
    std::shared_ptr<capture::VideoFrameOutput> video_;
    std::shared_ptr<capture::PhotoOutput> photo_;
    kit::PreviewFeed preview_;
    dispatch::Lifetime lifetime_;
    capture::Session session_;  // last: stops before the outputs go
};

}  // namespace distance
