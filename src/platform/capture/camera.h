#pragma once
// A camera: its modes, the settings in force, and the frames it streams to a session.
// Settings change only through a granted configuration lock; each backend (V4L2, movie file,
// synthetic scene) supplies the hooks at the bottom and calls deliver() from its capture thread.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/capture/format.h"
#include "platform/image/frame.h"

namespace capture {

enum class Role { wide, ultraWide, tele };  // wide = the base camera

const char* roleName(Role role);

using FrameSink = std::function<void(const image::FramePtr&)>;
using ErrorSink = std::function<void(const std::string&)>;
// Called once with the time of the first frame taken with the new exposure (0 when the camera was
// not streaming, or stopped before such a frame came). Runs on the capture thread or the caller's.
using ExposureCompletion = std::function<void(double frameTime)>;

class Camera : public std::enable_shared_from_this<Camera> {
public:
    class Configuration;

    virtual ~Camera();
    Camera(const Camera&) = delete;
    Camera& operator=(const Camera&) = delete;

    const std::string& id() const { return id_; }
    const std::string& name() const { return name_; }
    Role role() const { return role_; }

    std::vector<Format> formats() const;
    Format activeFormat() const;
    double activeMinFrameDuration() const;  // seconds; 1 / the fastest rate allowed
    double activeMaxFrameDuration() const;
    double zoomFactor() const;
    bool isCustomExposureSupported() const;
    double exposureDuration() const;  // seconds
    double iso() const;
    // Whether the camera's own exposure is moving. None of ours reports it, so never.
    bool isAdjustingExposure() const { return false; }
    // EV of the newest frame against mid-grey; positive when the picture is brighter.
    double exposureTargetOffset() const { return targetOffset_.load(); }

    // Granted: a lock through which settings change; released when it goes (it keeps the camera
    // alive). Refused (another lock is held, the camera is gone, or the backend refuses): null,
    // with the reason in *error. Cameras are always made shared.
    std::unique_ptr<Configuration> lockForConfiguration(std::string* error = nullptr);

    // Streaming, driven by the session. start() fails with a clear reason; stop() joins the
    // capture thread. `errors` gets a runtime failure (camera unplugged, movie unreadable), after
    // which no frame comes.
    bool start(FrameSink frames, ErrorSink errors, std::string* error = nullptr);
    void stop();
    bool isStreaming() const;
    // True for sources that wait for the consumer instead of dropping (replays, tests).
    virtual bool waitsForConsumer() const { return false; }

protected:
    Camera(std::string id, std::string name, Role role);

    // Called by the backend once, before the camera is used.
    void setFormats(std::vector<Format> formats, size_t activeIndex, double frameDuration);
    void setExposureState(bool customSupported, double duration, double iso);

    // Backend hooks. Each returns an empty text on success, else why it failed; a backend that
    // fails leaves the camera as it was (a camera granting another rate than asked is a failure).
    // The format and rate hooks may run while streaming; the backend restarts its stream as needed.
    virtual std::string applyFormat(const Format& format, double frameDuration) = 0;
    virtual std::string applyFrameDuration(double frameDuration) = 0;
    virtual std::string applyExposure(double duration, double iso);
    virtual bool applyOpticalZoom(double factor);  // false: the camera has none, zoom digitally
    virtual std::string lockRefusal() const { return {}; }
    virtual std::string startStreaming() = 0;
    virtual void stopStreaming() = 0;

    // From the capture thread: hands a frame on (scaled to 1280 x 720, zoomed, metered).
    void deliver(image::FramePtr frame);
    // From the capture thread: the stream has failed for good; `gone` when the device went away
    // (later locks and starts are refused).
    void fail(const std::string& error, bool gone);
    // The settings to stamp on the next frame.
    image::FrameMetadata frameMetadata() const;

private:
    void finishExposureWaits(double frameTime);

    std::string id_, name_;
    Role role_;

    mutable std::mutex mutex_;  // the settings below
    std::vector<Format> formats_;
    size_t active_ = 0;
    double minFrameDuration_ = 1.0 / 30, maxFrameDuration_ = 1.0 / 30;
    double zoom_ = 1;
    bool opticalZoom_ = false;
    bool customExposure_ = false;
    double exposureDuration_ = 0, iso_ = 0;
    bool locked_ = false;
    bool gone_ = false;
    std::vector<ExposureCompletion> exposureWaits_;

    mutable std::mutex streamMutex_;  // start/stop and the sinks
    bool streaming_ = false;
    FrameSink frames_;
    ErrorSink errors_;
    std::atomic<double> targetOffset_{0};

    friend class Configuration;
};

// A granted configuration lock. Each setter returns false with the reason in *error when the
// camera refuses; what it refused is left as it was.
class Camera::Configuration {
public:
    ~Configuration();
    Configuration(const Configuration&) = delete;
    Configuration& operator=(const Configuration&) = delete;

    bool setActiveFormat(const Format& format, std::string* error = nullptr);
    // Seconds per frame. The minimum sets the rate the camera runs at; a minimum above the
    // maximum lifts the maximum with it, and a maximum below the minimum lowers it.
    bool setActiveMinFrameDuration(double seconds, std::string* error = nullptr);
    bool setActiveMaxFrameDuration(double seconds, std::string* error = nullptr);
    // Limited to 1 ... the active format's maximum zoom.
    bool setZoomFactor(double factor, std::string* error = nullptr);
    // Duration and ISO limited to the active format's ranges; `completion` runs once (see above).
    bool setCustomExposure(double duration, double iso, ExposureCompletion completion,
                           std::string* error = nullptr);

private:
    friend class Camera;
    explicit Configuration(std::shared_ptr<Camera> camera) : camera_(std::move(camera)) {}
    std::shared_ptr<Camera> camera_;
};

}  // namespace capture
