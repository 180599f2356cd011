#pragma once
// Live Speed's capture: the back cameras by role, one session with the video-frame output and a
// photo output, the lens and zoom choice, the field-of-view factor and the frame rate.
// Set-up calls come from the main queue; frames go to the handler on the output's serial queue.
#include <functional>
#include <memory>
#include <string>

#include "kit/camera_exposure.h"
#include "kit/view_angle.h"
#include "platform/capture/discovery.h"
#include "platform/capture/photo_output.h"
#include "platform/capture/session.h"
#include "platform/capture/video_output.h"

namespace kit {

class LiveCamera {
public:
    LiveCamera();
    ~LiveCamera();  // stops the session and joins the frame queue

    // A capture failure in words that name the camera or movie and what went wrong. It comes from
    // the capture thread or the caller's; after a failure while running no frame comes.
    using FailureHandler = std::function<void(const std::string& message)>;

    // setupCamera: takes the cameras found, builds the session and starts it. False (with a
    // debug line) without a base camera or when its input cannot be made; the screen then has no
    // picture. The frame and drop handlers run on the frame queue. `failures` hears of cameras
    // that were configured but not found (and what plays instead), a session that does not start,
    // and every failure while running. A caller that passes `error` gets the reason for false
    // there instead, whole ("there is no camera" when none was configured or found), to say once.
    bool setup(const capture::DiscoveredCameras& found, capture::VideoFrameOutput::FrameHandler frames,
               capture::VideoFrameOutput::DropHandler drops, FailureHandler failures = {},
               std::string* error = nullptr);

    // Lens 0 ultra-wide, 1 normal, 2 tele (digital zoom 2 on the base camera without a tele
    // camera). Sets camFov and returns it.
    double selectLens(int cameraLens);
    // Asks the current camera for `fps`; answers the rate it runs at afterwards (logged), 0
    // without a camera.
    double setFrameRate(int fps);
    // Stops the capture: the capture thread is joined and no frame handler runs after this.
    void stop();

    bool hasWide() const { return wideCam_ != nullptr; }
    bool hasTele() const { return teleCam_ != nullptr; }
    bool hasCamera() const { return baseCam_ != nullptr; }
    bool running() const { return avSession_.isRunning(); }  // frames come
    double camFov() const { return camFov_; }
    double frameRate() const { return frameRate_; }
    std::shared_ptr<capture::Camera> currentCamera() const { return currentCamera_; }
    const std::shared_ptr<capture::PhotoOutput>& photoOutput() const { return photoOutput_; }
    ExposureDevice* exposureDevice() { return exposure_.get(); }
    uint64_t deliveredFrames() const { return video_->deliveredFrames(); }
    uint64_t droppedFrames() const { return video_->droppedFrames(); }

private:
    std::shared_ptr<capture::Camera> baseCam_, wideCam_, teleCam_, currentCamera_;
    std::unique_ptr<CameraExposure> exposure_;
    FailureHandler failures_;
    void report(const std::string& message) const;
    double camFov_ = 1.4;
    double frameRate_ = 0;
    // The session last: it stops (and joins) before the outputs and cameras go.
    std::shared_ptr<capture::VideoFrameOutput> video_;
    std::shared_ptr<capture::PhotoOutput> photoOutput_;
    capture::Session avSession_;
};

}  // namespace kit
