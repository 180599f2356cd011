#pragma once
// A V4L2 device in memory behind the device-layer seam: modes, controls, mmap buffers with
// generated pictures and monotonic time stamps, and the faults real cameras show (a mode or rate
// granted other than asked, refused opening, unplugging while streaming).
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/capture/device_layer.h"
#include "platform/capture/format.h"

namespace capture {

struct FakeMode {
    PixelFormat format;
    int width, height;
    std::vector<int> rates;  // whole frames per second, as the driver lists them
};

class FakeV4l2Device final : public DeviceLayer {
public:
    static constexpr double kFirstStamp = 100;  // time stamp of the first frame, seconds

    explicit FakeV4l2Device(std::vector<FakeMode> modes);

    // Faults.
    void failOpen(int error);                                // open() fails with this errno
    void grantFormat(PixelFormat format, int width, int height);  // S_FMT answers this whatever is asked
    void grantRate(int asked, int granted);                  // S_PARM answers `granted` when asked for `asked`
    void withControls(bool exposure, bool gain);             // default: both
    void unplugAfter(int frames);                            // then every call fails with ENODEV
    void limitFrames(int frames);                            // then no more frames come (0 = endless)

    // What the driver is set to.
    std::string fourcc() const;
    int width() const;
    int height() const;
    int rate() const;
    bool streaming() const;
    int control(uint32_t id) const;
    int framesDequeued() const;
    int streamStarts() const;

    // The luma a picture of this device shows at column x (video range for YUYV).
    static uint8_t lumaAt(int x);

    int open(const std::string& path, int flags) override;
    int close(int fd) override;
    int ioctl(int fd, unsigned long request, void* arg) override;
    void* mmap(size_t length, int prot, int flags, int fd, off_t offset) override;
    int munmap(void* address, size_t length) override;
    int poll(int fd, short events, int timeoutMs) override;

private:
    int handle(unsigned long request, void* arg);
    const FakeMode* findMode(uint32_t fourcc, int width, int height) const;
    void fill(std::vector<uint8_t>& buffer, uint32_t& used);

    mutable std::mutex mutex_;
    std::vector<FakeMode> modes_;
    int openError_ = 0;
    std::optional<FakeMode> grantedFormat_;
    std::map<int, int> grantedRates_;
    bool exposureControl_ = true, gainControl_ = true;
    int unplugAfter_ = -1, frameLimit_ = 0;
    bool unplugged_ = false;

    FakeMode current_{};
    int rate_ = 0;
    bool streaming_ = false;
    std::map<uint32_t, int> controls_;
    struct Slot {
        std::vector<uint8_t> data;
        bool queued = false;
    };
    std::vector<Slot> buffers_;
    int sequence_ = 0;
    int starts_ = 0;
    std::vector<uint8_t> jpeg_;  // the MJPEG picture for the current size
};

}  // namespace capture
