#pragma once
// The recording screen's exposure program: short shutter times for sharp frames of fast objects,
// from 1/500 s at the lowest ISO to 1/125 s at the highest as the light falls, never longer than
// one frame. A correction runs every quarter second; it leaves the camera alone inside a dead
// band of 0.1 EV and while its previous request is still pending.
#include <atomic>
#include <memory>
#include <optional>

#include "kit/exposure_line.h"

namespace capture {
class Camera;
}

namespace video {

struct VideoExposureLine : kit::ExposureLine {
    static constexpr double kLog2Of500 = 8.965784284662087;
    static constexpr double kLog2Of125 = 6.965784284662087;

    double minDur = 0, maxDur = 0;  // seconds

    VideoExposureLine() = default;
    VideoExposureLine(double minISO, double maxISO, double minDuration, double maxDuration);
};

struct VideoExposureSetting {
    double duration = 0;  // seconds, on a nanosecond grid
    float iso = 0;
    bool operator==(const VideoExposureSetting&) const = default;
};

// The new exposure for the camera's reading (target offset in EV, current duration and ISO), or
// none inside the dead band or for a reading that gives no finite brightness.
std::optional<VideoExposureSetting> videoExposureCorrection(const VideoExposureLine& line, double offset,
                                                            double duration, double iso, int frmRate);

// The loop on one camera at a time. Main queue only, except the request's completion, which may
// come from the capture thread and only clears the pending mark.
class VideoExposureLoop {
public:
    VideoExposureLoop();
    // The camera corrected from now on; its line is computed at its first correction.
    void setCamera(std::shared_ptr<capture::Camera> camera, int frmRate);
    // One correction; true when a new exposure was requested.
    bool adjustExposure();
    bool pending() const { return busy_->load(); }
    bool hasLine() const { return expParam_; }
    const VideoExposureLine& line() const { return line_; }

private:
    std::shared_ptr<capture::Camera> camera_;
    int frmRate_ = 30;
    bool expParam_ = false;
    VideoExposureLine line_;
    std::shared_ptr<std::atomic<bool>> busy_;
};

}  // namespace video
