#pragma once
// The system calls a V4L2 camera makes, behind one seam so the negotiation and streaming logic can
// run against a fake device in tests. Each call behaves as the system call: -1 (or MAP_FAILED)
// with errno set on failure.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>

#include "platform/capture/format.h"

namespace capture {

// The V4L2 pixel format code of a camera format, and back (JPEG counts as MJPEG).
uint32_t v4l2FourCC(PixelFormat format);
std::optional<PixelFormat> pixelFormatOf(uint32_t fourcc);

class DeviceLayer {
public:
    virtual ~DeviceLayer() = default;
    virtual int open(const std::string& path, int flags) = 0;
    virtual int close(int fd) = 0;
    virtual int ioctl(int fd, unsigned long request, void* arg) = 0;
    virtual void* mmap(size_t length, int prot, int flags, int fd, off_t offset) = 0;
    virtual int munmap(void* address, size_t length) = 0;
    // Waits for `events` on fd; returns the events that happened (0 on time-out) or -1.
    virtual int poll(int fd, short events, int timeoutMs) = 0;

    static DeviceLayer& system();  // the real calls
};

}  // namespace capture
