/*
 * Maps pixel formats to V4L2 codes and back, and passes device calls straight to the kernel
 * through one shared object. The calls keep errno as the system left it, apart from signal
 * interruptions, which are absorbed here.
 */
#include "platform/capture/device_layer.h"

#include <linux/videodev2.h>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace capture {

uint32_t v4l2FourCC(PixelFormat format) {
    switch (format) {
    case PixelFormat::nv12: return V4L2_PIX_FMT_NV12;
    case PixelFormat::yuyv: return V4L2_PIX_FMT_YUYV;
    case PixelFormat::mjpeg: return V4L2_PIX_FMT_MJPEG;
    }
    return 0;
}

// Not an exact inverse of v4l2FourCC(): a JPEG code becomes mjpeg, which maps back to the MJPEG
// code. Code that must hand the device its own code back has to keep the original.
std::optional<PixelFormat> pixelFormatOf(uint32_t fourcc) {
    switch (fourcc) {
    case V4L2_PIX_FMT_NV12: return PixelFormat::nv12;
    case V4L2_PIX_FMT_YUYV: return PixelFormat::yuyv;
    case V4L2_PIX_FMT_MJPEG:
    case V4L2_PIX_FMT_JPEG: return PixelFormat::mjpeg;
    default: return std::nullopt;
    }
}
namespace {

class SystemDeviceLayer final : public DeviceLayer {
public:
    int open(const std::string& path, int flags) override { return ::open(path.c_str(), flags); }
    int close(int fd) override { return ::close(fd); }
    int ioctl(int fd, unsigned long request, void* arg) override {
        int r;
        // A signal can interrupt the call before it finishes; repeating it keeps EINTR from
        // looking like a device failure.
        do r = ::ioctl(fd, request, arg);
        while (r == -1 && errno == EINTR);
        return r;
    }
    void* mmap(size_t length, int prot, int flags, int fd, off_t offset) override {
        return ::mmap(nullptr, length, prot, flags, fd, offset);
    }
    int munmap(void* address, size_t length) override { return ::munmap(address, length); }
    int poll(int fd, short events, int timeoutMs) override {
        pollfd p{fd, events, 0};
        const int r = ::poll(&p, 1, timeoutMs);
        // An interrupted wait counts as a time-out, so 0 can come back before timeoutMs has
        // passed.
        if (r < 0) return errno == EINTR ? 0 : -1;
        // The kernel may add POLLERR, POLLHUP or POLLNVAL unasked, so a non-zero result alone does
        // not mean the wanted event came.
        return r == 0 ? 0 : p.revents;
    }
};

}  // namespace

DeviceLayer& DeviceLayer::system() {
    static SystemDeviceLayer layer;
    return layer;
}

}  // namespace capture
