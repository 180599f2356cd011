#pragma once
// Live Speed's capture: the back cameras by role, one session with the video-frame output and a
// photo output, the lens and zoom choice, the field-of-view factor and the frame rate.
// Set-up calls come from the main queue; frames go to the handler on the output's serial queue.
#include <memory>
#include <string>

#include "live/custom_exposure.h"
#include "platform/capture/discovery.h"
#include "platform/capture/photo_output.h"
#include "platform/capture/session.h"
#include "platform/capture/video_output.h"

namespace live {

// The field-of-view factor of a horizontal view angle (degrees) at a zoom: the frame width seen
// per metre of distance.
double fovFactor(double viewAngleDegrees, double zoom);

// The camera as the exposure control sees it.
class CameraExposureDevice final : public ExposureDevice {
public:
    explicit CameraExposureDevice(std::shared_ptr<capture::Camera> camera) : camera_(std::move(camera)) {}
    bool lockForConfiguration(std::string& error) override;
    void unlockForConfiguration() override { lock_.reset(); }
    bool isCustomExposureSupported() const override { return camera_->isCustomExposureSupported(); }
    void setCustomExposureMode() override {}  // a custom exposure set below is the mode
    double minISO() const override { return camera_->activeFormat().minISO; }
    double maxISO() const override { return camera_->activeFormat().maxISO; }
    double minExposureDuration() const override { return camera_->activeFormat().minExposure; }
    double maxExposureDuration() const override { return camera_->activeFormat().maxExposure; }
    double exposureTargetOffset() const override { return camera_->exposureTargetOffset(); }
    double exposureDuration() const override { return camera_->exposureDuration(); }
    double iso() const override { return camera_->iso(); }
    double activeMaxFrameDuration() const override { return camera_->activeMaxFrameDuration(); }
    void setCustomExposure(double duration, float iso) override;

private:
    std::shared_ptr<capture::Camera> camera_;
    std::unique_ptr<capture::Camera::Configuration> lock_;
};

class LiveCamera {
public:
    LiveCamera();
    ~LiveCamera();  // stops the session and joins the frame queue

    // setupCamera: takes the cameras found, builds the session and starts it. False (with a
    // debug line) without a base camera or when its input cannot be made; the screen then has no
    // picture. The handlers run on the frame queue.
    bool setup(const capture::DiscoveredCameras& found, capture::VideoFrameOutput::FrameHandler frames,
               capture::VideoFrameOutput::DropHandler drops);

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
    double camFov() const { return camFov_; }
    double frameRate() const { return frameRate_; }
    std::shared_ptr<capture::Camera> currentCamera() const { return currentCamera_; }
    ExposureDevice* exposureDevice() { return exposure_.get(); }
    uint64_t deliveredFrames() const { return video_->deliveredFrames(); }
    uint64_t droppedFrames() const { return video_->droppedFrames(); }

private:
    std::shared_ptr<capture::Camera> baseCam_, wideCam_, teleCam_, currentCamera_;
    std::unique_ptr<CameraExposureDevice> exposure_;
    double camFov_ = 1.4;
    double frameRate_ = 0;
    // The session last: it stops (and joins) before the outputs and cameras go.
    std::shared_ptr<capture::VideoFrameOutput> video_;
    std::shared_ptr<capture::PhotoOutput> photoOutput_;
    capture::Session avSession_;
};

}  // namespace live
