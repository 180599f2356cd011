#pragma once
// A real camera through V4L2: modes from the driver, memory-mapped streaming, buffer time stamps on
// the monotonic clock, MJPEG or YUYV pictures converted to NV12, exposure and gain (as ISO) controls.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/capture/camera.h"
#include "platform/capture/device_layer.h"

namespace capture {

class V4l2Camera final : public Camera {
public:
    // Opens the device and reads its modes. nullptr with a clear reason in *error when it cannot
    // be opened (*openErrno gets errno then), is no streaming capture device, or offers no mode we
    // can convert (MJPEG, YUYV or NV12). `fieldOfView` (degrees) is the horizontal view angle of
    // every mode's picture, as drivers do not report it; each mode states it for the frame it arrives as.
    static std::shared_ptr<V4l2Camera> open(DeviceLayer& layer, const std::string& path, Role role,
                                            double fieldOfView, std::string* error = nullptr,
                                            int* openErrno = nullptr);
    ~V4l2Camera() override;

    // The ISO range gain is shown as: the driver's gain range maps linearly onto it.
    static constexpr double kMinISO = 100;
    static constexpr double kMaxISO = 1600;
    // With no frame for this long the stream is reported as failed.
    static constexpr double kStallSeconds = 5;

protected:
    std::string applyFormat(const Format& format, double frameDuration) override;
    std::string applyFrameDuration(double frameDuration) override;
    std::string applyExposure(double duration, double iso) override;
    std::string startStreaming() override;
    void stopStreaming() override;

private:
    struct Control {
        bool present = false;
        int32_t min = 0, max = 0;
    };
    struct Buffer {
        void* address = nullptr;
        size_t length = 0;
    };

    V4l2Camera(DeviceLayer& layer, int fd, std::string path, std::string name, Role role);
    bool readModes(double fieldOfView, std::string* error);
    std::string negotiate(const Format& format, double frameDuration);
    std::string setFormat(const Format& format);
    std::string setFrameDuration(double frameDuration);
    std::string startStream();
    void stopStream();
    void releaseBuffers();  // unmaps and gives the driver's buffers back
    void run();
    image::FramePtr convert(const uint8_t* data, size_t size, double time, std::string* error);

    DeviceLayer& layer_;
    int fd_;
    std::string path_;
    Control exposure_, exposureAuto_, gain_;

    std::mutex deviceMutex_;  // negotiation and stream set-up
    Format current_;          // what the driver granted
    int rowBytes_ = 0;
    double frameDuration_ = 0;
    std::vector<Buffer> buffers_;
    bool streaming_ = false;  // the stream is on (between startStream and stopStream)
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace capture
