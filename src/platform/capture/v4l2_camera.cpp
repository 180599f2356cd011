/*
 * Drives a V4L2 device through the device layer: it lists the modes, puts one in force and turns
 * mapped driver buffers into NV12 frames on a capture thread. open() returns a camera only after
 * readModes() has negotiated a first mode. Later changes go through negotiate(), which stops a
 * live stream, applies the change, puts the old mode back on refusal and restarts. run() dequeues,
 * converts, requeues and delivers without taking deviceMutex_; this works because the mode, row
 * size and buffers change only while that thread is not running.
 */
#include "platform/capture/v4l2_camera.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <optional>
#include <poll.h>
#include <sys/mman.h>

#include "platform/capture/mjpeg.h"
#include "platform/capture/yuyv.h"
#include "platform/capture/zoom.h"
#include "platform/core/log.h"
#include "platform/dispatch/clock.h"
#include "platform/dispatch/worker_pool.h"

namespace capture {
namespace {

// The number asked for; the driver may grant another, so startStream() loops over the granted
// count.
constexpr unsigned kBuffers = 4;

// A V4L2 pixel code keeps its first character in the lowest byte: 0x56595559 gives 0x59, 0x55,
// 0x59, 0x56, which reads "YUYV".
std::string fourccText(uint32_t f) {
    std::string s;
    for (int i = 0; i < 4; ++i) s += static_cast<char>((f >> (8 * i)) & 0xff);
    return s;
}

// Work per frame, used only to break ties: NV12 is copied, YUYV is repacked, and MJPEG, which
// falls to 2, has to be decoded.
int cost(PixelFormat f) { return f == PixelFormat::nv12 ? 0 : f == PixelFormat::yuyv ? 1 : 2; }

// The mode a session at 1280 x 720 wants: that size at the highest rate (the cheapest conversion on a
// tie); without it the smallest larger mode, else the largest.
size_t defaultMode(const std::vector<Format>& modes) {
    // Rate decides first, so MJPEG at 60 fps beats NV12 at 30 fps; the conversion cost counts only
    // between equal rates.
    auto better = [](const Format& a, const Format& b) {
        if (a.maxRate() != b.maxRate()) return a.maxRate() > b.maxRate();
        return cost(a.pixelFormat) < cost(b.pixelFormat);
    };
    auto area = [](const Format& f) { return static_cast<long>(f.width) * f.height; };
    std::optional<size_t> best;
    for (size_t i = 0; i < modes.size(); ++i) {
        const Format& m = modes[i];
        if (m.width != image::Frame::kWidth || m.height != image::Frame::kHeight) continue;
        if (!best || better(m, modes[*best])) best = i;
    }
    if (best) return *best;
    // Both sides must reach the wanted size. Of 1920x1080 and 1280x960 the second wins, with
    // 1228800 pixels against 2073600.
    for (size_t i = 0; i < modes.size(); ++i) {
        const Format& m = modes[i];
        if (m.width < image::Frame::kWidth || m.height < image::Frame::kHeight) continue;
        if (!best || area(m) < area(modes[*best]) || (area(m) == area(modes[*best]) && better(m, modes[*best])))
            best = i;
    }
    if (best) return *best;
    // Reached when each mode is too small in at least one direction. The list must not be empty,
    // as the result is used as an index.
    size_t largest = 0;
    for (size_t i = 1; i < modes.size(); ++i)
        if (area(modes[i]) > area(modes[largest]) ||
            (area(modes[i]) == area(modes[largest]) && better(modes[i], modes[largest])))
            largest = i;
    return largest;
}

}  // namespace

std::shared_ptr<V4l2Camera> V4l2Camera::open(DeviceLayer& layer, const std::string& path, Role role,
                                             double fieldOfView, std::string* error, int* openErrno) {
    // Non-blocking, so that a dequeue with no buffer ready returns EAGAIN to run() instead of
    // hanging where stop_ is not looked at.
    const int fd = layer.open(path, O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Saved at once, because building the message may itself change errno.
        const int e = errno;
        if (openErrno) *openErrno = e;
        if (error) *error = "cannot open camera " + path + ": " + std::strerror(e);
        return nullptr;
    }
    v4l2_capability cap{};
    if (layer.ioctl(fd, VIDIOC_QUERYCAP, &cap) < 0) {
        layer.close(fd);
        if (error) *error = path + " is no V4L2 device";
        return nullptr;
    }
    // capabilities describes the whole device, device_caps just this node. A camera can have a
    // second node without video capture, which the wider set would let through.
    const uint32_t caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
    if (!(caps & V4L2_CAP_VIDEO_CAPTURE) || !(caps & V4L2_CAP_STREAMING)) {
        layer.close(fd);
        if (error) *error = path + " is no streaming video capture device";
        return nullptr;
    }
    // The length is bounded by the array, so a card name that fills it without a terminating zero
    // is still read correctly.
    const std::string name(reinterpret_cast<const char*>(cap.card), strnlen(reinterpret_cast<const char*>(cap.card),
                                                                              sizeof cap.card));
    // From here the camera owns fd: when readModes() fails, dropping the pointer runs the
    // destructor, which closes it. The earlier exits have to close it by hand.
    auto camera = std::shared_ptr<V4l2Camera>(new V4l2Camera(layer, fd, path, name, role));
    if (!camera->readModes(fieldOfView, error)) return nullptr;
    return camera;
}

// The base is initialised before the members, so path is copied there first and moved into path_
// afterwards. layer is kept by reference and must outlive the camera.
V4l2Camera::V4l2Camera(DeviceLayer& layer, int fd, std::string path, std::string name, Role role)
    : Camera(path, std::move(name), role), layer_(layer), fd_(fd), path_(std::move(path)) {}

// stop() has to run here, while this class's overrides still exist, and before the close, since
// the capture thread uses fd_.
V4l2Camera::~V4l2Camera() {
    stop();
    layer_.close(fd_);
}

// Runs once, from open(). The controls are queried first because the exposure and ISO limits of
// each mode are derived from them.
bool V4l2Camera::readModes(double fieldOfView, std::string* error) {
    // A control that is missing or disabled comes back with present false and a range of 0..0.
    auto control = [&](uint32_t id) {
        v4l2_queryctrl q{};
        q.id = id;
        Control c;
        if (layer_.ioctl(fd_, VIDIOC_QUERYCTRL, &q) == 0 && !(q.flags & V4L2_CTRL_FLAG_DISABLED))
            c = {true, q.minimum, q.maximum};
        return c;
    };
    exposure_ = control(V4L2_CID_EXPOSURE_ABSOLUTE);
    exposureAuto_ = control(V4L2_CID_EXPOSURE_AUTO);
    gain_ = control(V4L2_CID_GAIN);

    std::vector<Format> modes;
    for (uint32_t i = 0;; ++i) {
        v4l2_fmtdesc d{};
        d.index = i;
        d.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (layer_.ioctl(fd_, VIDIOC_ENUM_FMT, &d) < 0) break;
        const auto pixelFormat = pixelFormatOf(d.pixelformat);
        // Formats that cannot be converted are passed over; the loop ends when the driver refuses
        // an index.
        if (!pixelFormat) continue;
        std::vector<std::pair<int, int>> sizes;
        for (uint32_t j = 0;; ++j) {
            v4l2_frmsizeenum s{};
            s.index = j;
            s.pixel_format = d.pixelformat;
            if (layer_.ioctl(fd_, VIDIOC_ENUM_FRAMESIZES, &s) < 0) break;
            if (s.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
                sizes.emplace_back(s.discrete.width, s.discrete.height);
                continue;
            }
            const auto& w = s.stepwise;  // a range: the preset when it lies inside, and the largest
            if (w.min_width <= 1280 && w.max_width >= 1280 && w.min_height <= 720 && w.max_height >= 720)
                sizes.emplace_back(1280, 720);
            sizes.emplace_back(w.max_width, w.max_height);
            break;
        }
        if (sizes.empty()) {  // a driver that lists no sizes: the size it is set to
            v4l2_format current{};
            current.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            if (layer_.ioctl(fd_, VIDIOC_G_FMT, &current) == 0)
                sizes.emplace_back(current.fmt.pix.width, current.fmt.pix.height);
        }
        for (auto [width, height] : sizes) {
            // NV12 has one chroma sample for each 2x2 block of pixels, so odd sizes cannot be
            // represented.
            if (width % 2 || height % 2 || width <= 0 || height <= 0) continue;
            Format f;
            f.width = width;
            f.height = height;
            f.pixelFormat = *pixelFormat;
            for (uint32_t k = 0;; ++k) {
                v4l2_frmivalenum v{};
                v.index = k;
                v.pixel_format = d.pixelformat;
                v.width = static_cast<uint32_t>(width);
                v.height = static_cast<uint32_t>(height);
                if (layer_.ioctl(fd_, VIDIOC_ENUM_FRAMEINTERVALS, &v) < 0) break;
                if (v.type == V4L2_FRMIVAL_TYPE_DISCRETE) {
                    // A zero on either side would give an infinite or zero rate, and rates are
                    // inverted into durations further down.
                    if (v.discrete.numerator == 0 || v.discrete.denominator == 0) continue;
                    // The driver gives seconds per frame, so the rate is the fraction turned over:
                    // 1/30 becomes 30 fps.
                    const double r = static_cast<double>(v.discrete.denominator) / v.discrete.numerator;
                    f.rates.push_back({r, r});
                    continue;
                }
                const auto& s = v.stepwise;
                // Intervals and rates run in opposite directions: the longest interval gives the
                // lowest rate. Intervals from 1/60 to 1/5 become the range 5..60 fps.
                if (s.min.numerator && s.min.denominator && s.max.numerator && s.max.denominator)
                    f.rates.push_back({static_cast<double>(s.max.denominator) / s.max.numerator,
                                       static_cast<double>(s.min.denominator) / s.min.numerator});
                break;
            }
            if (f.rates.empty()) f.rates.push_back({30, 30});  // the driver does not say; V4L2's usual rate
            std::sort(f.rates.begin(), f.rates.end(),
                      [](const FrameRateRange& a, const FrameRateRange& b) { return a.maxRate > b.maxRate; });
            // The list is sorted by highest rate, so the lowest minimum can sit anywhere and needs
            // a pass of its own.
            double slowest = f.rates.front().minRate;
            for (const auto& r : f.rates) slowest = std::min(slowest, r.minRate);
            f.fieldOfView = presetViewAngle(fieldOfView, width, height);
            f.maxZoom = 4;  // digital
            // A driver minimum of 0 is raised to one unit, so the shortest exposure is never zero.
            // Without the control the longest is one frame at the slowest rate: 0.2 s at 5 fps.
            f.minExposure = exposure_.present ? std::max(1, exposure_.min) * 1e-4 : 1e-4;  // 100 us units
            f.maxExposure = exposure_.present ? std::max(exposure_.min, exposure_.max) * 1e-4 : 1 / slowest;
            f.minISO = kMinISO;
            // Without a gain control the ISO range shrinks to the single value kMinISO.
            f.maxISO = gain_.present ? kMaxISO : kMinISO;
            modes.push_back(f);
        }
    }
    if (modes.empty()) {
        if (error) *error = "camera " + path_ + " offers no MJPEG, YUYV or NV12 mode";
        return false;
    }
    // The default mode is put in force on the device before the list is published, so a camera
    // that refuses it fails to open. This also has to come before setFormats(), which takes the
    // list by move.
    const size_t chosen = defaultMode(modes);
    const double duration = 1 / modes[chosen].maxRate();
    if (std::string why = negotiate(modes[chosen], duration); !why.empty()) {
        if (error) *error = why;
        return false;
    }
    setFormats(std::move(modes), chosen, duration);

    auto read = [&](const Control& c, uint32_t id) -> std::optional<int32_t> {
        v4l2_control v{};
        v.id = id;
        if (!c.present || layer_.ioctl(fd_, VIDIOC_G_CTRL, &v) < 0) return std::nullopt;
        return v.value;
    };
    const auto exposure = read(exposure_, V4L2_CID_EXPOSURE_ABSOLUTE);
    const auto gain = read(gain_, V4L2_CID_GAIN);
    double iso = kMinISO;
    // The driver's gain maps linearly onto ISO: 51 in a range of 0..255 is a fifth of the way, so
    // 100 + 1500 * 51 / 255 = 400. An empty range is skipped, as it would divide by zero.
    if (gain && gain_.max > gain_.min)
        iso = kMinISO + (kMaxISO - kMinISO) * (*gain - gain_.min) / static_cast<double>(gain_.max - gain_.min);
    // Exposure control is announced only when both the time and the mode switch exist, because
    // applyExposure() sets both. An unreadable exposure is reported as 0.
    setExposureState(exposure_.present && exposureAuto_.present, exposure ? *exposure * 1e-4 : 0, iso);
    return true;
}

std::string V4l2Camera::applyFormat(const Format& format, double frameDuration) {
    return negotiate(format, frameDuration);
}

// The lock is released before negotiate(), which takes the same non-recursive mutex. Passing the
// current format back makes negotiate() change just the frame rate.
std::string V4l2Camera::applyFrameDuration(double frameDuration) {
    std::unique_lock lock(deviceMutex_);
    const Format format = current_;
    lock.unlock();
    return negotiate(format, frameDuration);
}

// Returns an empty string on success, otherwise the reason. A request for what is already in force
// returns early and leaves a running stream undisturbed.
std::string V4l2Camera::negotiate(const Format& format, double frameDuration) {
    std::lock_guard lock(deviceMutex_);
    // Remembered here because stopStream() clears streaming_, and the restart below depends on it.
    const bool wasStreaming = streaming_;
    const bool sameMode = current_.sameMode(format);
    if (sameMode && frameDuration == frameDuration_) return {};
    if (wasStreaming) stopStream();  // drivers refuse mode changes while buffers are mapped
    const Format old = current_;
    const double oldDuration = frameDuration_;
    std::string why = sameMode ? std::string() : setFormat(format);
    if (why.empty()) why = setFrameDuration(frameDuration);
    // setFormat() may have succeeded before the rate was refused, so both are set again. On the
    // first negotiation there is no earlier mode and nothing to put back.
    if (!why.empty() && old.width > 0) {  // put back what the camera ran with
        setFormat(old);
        setFrameDuration(oldDuration);
    }
    // The stream restarts after a refusal too, then with the old mode. If the restart fails,
    // fail() reports it as well, and the caller still gets the earlier reason when there was one.
    if (wasStreaming) {
        if (std::string restart = startStream(); !restart.empty()) {
            fail(restart, false);
            if (why.empty()) why = restart;
        }
    }
    return why;
}

// Called with deviceMutex_ held and the stream stopped.
std::string V4l2Camera::setFormat(const Format& format) {
    v4l2_format f{};
    f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    f.fmt.pix.width = static_cast<uint32_t>(format.width);
    f.fmt.pix.height = static_cast<uint32_t>(format.height);
    f.fmt.pix.pixelformat = v4l2FourCC(format.pixelFormat);
    f.fmt.pix.field = V4L2_FIELD_NONE;
    if (layer_.ioctl(fd_, VIDIOC_S_FMT, &f) < 0)
        return "camera " + path_ + " refused " + format.describe() + ": " + std::strerror(errno);
    // S_FMT may succeed and yet change the request to the nearest thing the driver supports.
    // Asking for 1920x1080 and getting 1280x720 counts as a refusal, so current_ never names a
    // mode the camera is not in.
    if (static_cast<int>(f.fmt.pix.width) != format.width || static_cast<int>(f.fmt.pix.height) != format.height ||
        pixelFormatOf(f.fmt.pix.pixelformat) != format.pixelFormat)
        return "camera " + path_ + " refused " + format.describe() + ": it offers " + std::to_string(f.fmt.pix.width) +
               "x" + std::to_string(f.fmt.pix.height) + " " + fourccText(f.fmt.pix.pixelformat) + " instead";
    current_ = format;
    // Smallest possible row: YUYV takes two bytes per pixel, so 2560 at 1280 wide, and an NV12
    // luma row one. A driver that reports 0 gets this minimum, while a larger value, for padded
    // rows, is kept. MJPEG conversion does not use it.
    const int minimum = format.pixelFormat == PixelFormat::yuyv ? 2 * format.width : format.width;
    rowBytes_ = std::max(static_cast<int>(f.fmt.pix.bytesperline), minimum);
    return {};
}

// Works on current_, so setFormat() must come first when both change.
std::string V4l2Camera::setFrameDuration(double frameDuration) {
    const double rate = 1 / frameDuration;
    v4l2_streamparm p{};
    p.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    const bool settable =
        layer_.ioctl(fd_, VIDIOC_G_PARM, &p) == 0 && (p.parm.capture.capability & V4L2_CAP_TIMEPERFRAME);
    // A driver with no rate setting is accepted only if the mode has one fixed rate and the
    // request matches it; there is then nothing to send.
    if (!settable) {
        if (current_.rates.size() == 1 && current_.rates[0].minRate == current_.rates[0].maxRate &&
            current_.rates[0].contains(rate)) {
            frameDuration_ = frameDuration;
            return {};
        }
        char text[64];
        std::snprintf(text, sizeof text, " cannot be set to %g fps", rate);
        return "camera " + path_ + text;
    }
    // Whole rates are sent as 1/rate, others in thousandths: 30 fps is 1/30, 29.97 fps is
    // 1000/29970.
    const bool whole = std::abs(rate - std::round(rate)) < 1e-6;
    p.parm.capture.timeperframe.numerator = whole ? 1 : 1000;
    p.parm.capture.timeperframe.denominator = static_cast<uint32_t>(std::lround(whole ? rate : rate * 1000));
    if (layer_.ioctl(fd_, VIDIOC_S_PARM, &p) < 0)
        return "camera " + path_ + " refused " + std::to_string(rate) + " fps: " + std::strerror(errno);
    const auto& t = p.parm.capture.timeperframe;
    // The driver writes back the interval it chose. Up to 1% off passes: for 30 fps, 29.97 is
    // accepted and 25 refused. A zero numerator counts as 0 fps and is refused.
    const double granted = t.numerator ? static_cast<double>(t.denominator) / t.numerator : 0;
    if (std::abs(granted - rate) > rate * 0.01) {
        char text[96];
        std::snprintf(text, sizeof text, " refused %g fps: it runs at %g fps", rate, granted);
        return "camera " + path_ + text;
    }
    // Keeps the requested duration, not the granted one, so that repeating the same request
    // matches exactly in negotiate().
    frameDuration_ = frameDuration;
    return {};
}

std::string V4l2Camera::applyExposure(double duration, double iso) {
    auto set = [&](uint32_t id, int32_t value) {
        v4l2_control c{};
        c.id = id;
        c.value = value;
        return layer_.ioctl(fd_, VIDIOC_S_CTRL, &c) == 0;
    };
    // Manual mode comes first, because in an automatic mode the camera picks the time itself. The
    // time goes out in 100 us units, held within the driver's range: 0.01 s is sent as 100.
    if (!set(V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_MANUAL) ||
        !set(V4L2_CID_EXPOSURE_ABSOLUTE,
             std::clamp(static_cast<int32_t>(std::lround(duration * 1e4)), exposure_.min, exposure_.max)))
        return "camera " + path_ + " refused the exposure: " + std::strerror(errno);
    if (gain_.present) {
        // The reverse of the mapping in readModes(): with a gain range of 0..255, ISO 400 is a
        // share of 0.2 and sends 51. ISO values outside the range end at its limits.
        const double share = std::clamp((iso - kMinISO) / (kMaxISO - kMinISO), 0.0, 1.0);
        const auto value = static_cast<int32_t>(std::lround(gain_.min + share * (gain_.max - gain_.min)));
        if (!set(V4L2_CID_GAIN, value)) return "camera " + path_ + " refused the gain: " + std::strerror(errno);
    }
    return {};
}

std::string V4l2Camera::startStreaming() {
    std::lock_guard lock(deviceMutex_);
    return startStream();
}

// The check makes a stop without a running stream do nothing.
void V4l2Camera::stopStreaming() {
    std::lock_guard lock(deviceMutex_);
    if (streaming_) stopStream();
}

// Expects deviceMutex_ to be held and no stream running. Either everything is set up and the
// thread runs, or all buffers are released and the reason is returned.
std::string V4l2Camera::startStream() {
    v4l2_requestbuffers req{};
    req.count = kBuffers;
    req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    req.memory = V4L2_MEMORY_MMAP;
    if (layer_.ioctl(fd_, VIDIOC_REQBUFS, &req) < 0)
        return "camera " + path_ + " gives no stream buffers: " + std::strerror(errno);
    std::string why;
    // With a single buffer the driver would have nothing to fill while run() reads the last
    // picture.
    if (req.count < 2) why = "camera " + path_ + " gives too few stream buffers";
    for (uint32_t i = 0; why.empty() && i < req.count; ++i) {
        v4l2_buffer b{};
        b.index = i;
        b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        b.memory = V4L2_MEMORY_MMAP;
        if (layer_.ioctl(fd_, VIDIOC_QUERYBUF, &b) < 0) {
            why = "camera " + path_ + " stream buffer: " + std::strerror(errno);
            break;
        }
        void* address = layer_.mmap(b.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, b.m.offset);
        if (address == MAP_FAILED) {
            why = "camera " + path_ + " stream buffer cannot be mapped: " + std::strerror(errno);
            break;
        }
        // Recorded before it is queued, so releaseBuffers() also unmaps it if queueing fails. Its
        // position equals the driver's index, which run() relies on to find the picture.
        buffers_.push_back({address, b.length});
        if (layer_.ioctl(fd_, VIDIOC_QBUF, &b) < 0) why = "camera " + path_ + " refused a buffer: " + std::strerror(errno);
    }
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (why.empty() && layer_.ioctl(fd_, VIDIOC_STREAMON, &type) < 0)
        why = "camera " + path_ + " does not start streaming: " + std::strerror(errno);
    // The reasons are already text here; the calls in releaseBuffers() could overwrite errno.
    if (!why.empty()) {
        releaseBuffers();
        return why;
    }
    // Must be cleared before the thread starts: after an earlier stop it is still true, and run()
    // would return at once.
    stop_ = false;
    streaming_ = true;
    thread_ = std::thread([this] { run(); });
    return {};
}

// Joining comes first because run() reads the mapped memory that is released below. The thread
// sees stop_ within one 100 ms poll, or once the frame in hand is delivered. After a failure run()
// has already returned, but the join and the release are still needed.
void V4l2Camera::stopStream() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    layer_.ioctl(fd_, VIDIOC_STREAMOFF, &type);  // fails harmlessly on a device that is gone
    releaseBuffers();
    streaming_ = false;
}

// Also cleans up after a partly finished start. Unmapping comes before the request for zero
// buffers, which drivers may refuse while mappings exist.
void V4l2Camera::releaseBuffers() {
    for (auto& b : buffers_) layer_.munmap(b.address, b.length);
    buffers_.clear();
    v4l2_requestbuffers none{};
    none.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    none.memory = V4L2_MEMORY_MMAP;
    layer_.ioctl(fd_, VIDIOC_REQBUFS, &none);
}

void V4l2Camera::run() {
    dispatch::nameThisThread("camera");
    // Counting from the start of the stream gives the first frame the same time limit as later
    // ones.
    double lastFrame = dispatch::monotonicNow();
    bool warned = false;
    while (!stop_.load()) {
        // The timeout bounds how long a stop request goes unnoticed when no frames arrive.
        const int events = layer_.poll(fd_, POLLIN, 100);
        if (events == 0) {
            if (dispatch::monotonicNow() - lastFrame > kStallSeconds) {
                fail("camera " + path_ + " delivers no frames", false);
                return;
            }
            continue;
        }
        v4l2_buffer b{};
        b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        b.memory = V4L2_MEMORY_MMAP;
        // When poll fails the dequeue is not tried, so errno still belongs to poll.
        if (events < 0 || layer_.ioctl(fd_, VIDIOC_DQBUF, &b) < 0) {
            const int e = errno;
            // A wake-up without a finished buffer is no error; the loop polls again.
            if (events > 0 && e == EAGAIN) continue;
            if (e == ENODEV || e == ENXIO) fail("camera " + path_ + " was disconnected", true);
            else fail("camera " + path_ + " stopped streaming: " + std::strerror(e), false);
            return;
        }
        lastFrame = dispatch::monotonicNow();
        if (b.index >= buffers_.size()) continue;
        // A time stamp from another clock cannot be compared with monotonic time, so the present
        // moment stands in for it. 12 s and 500000 us give 12.5.
        const bool monotonic = (b.flags & V4L2_BUF_FLAG_TIMESTAMP_MASK) == V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC;
        const double time = monotonic ? static_cast<double>(b.timestamp.tv_sec) + b.timestamp.tv_usec * 1e-6
                                      : dispatch::monotonicNow();
        image::FramePtr frame;
        // Stands when the error flag is set and convert() is not called; otherwise convert()
        // supplies the reason.
        std::string why = "the driver marked it damaged";
        if (!(b.flags & V4L2_BUF_FLAG_ERROR)) {
            const Buffer& buffer = buffers_[b.index];
            // The reported byte count is capped at the mapped length, so the conversion does not
            // read past the mapping.
            frame = convert(static_cast<const uint8_t*>(buffer.address), std::min<size_t>(b.bytesused, buffer.length),
                            time, &why);
        }
        // Given back after the conversion has read it but before delivery, which can block on a
        // slow consumer; the driver keeps this buffer to fill meanwhile.
        const bool requeued = layer_.ioctl(fd_, VIDIOC_QBUF, &b) == 0;
        // Saved because delivering or logging may change errno. A failed requeue is handled after
        // delivery, so the picture already converted still goes out.
        const int e = errno;
        if (frame) deliver(std::move(frame));
        else if (!warned) {
            warned = true;  // one line per stream: a camera sending damaged pictures would flood the log
            qlog::line("camera " + path_ + " skipped a frame: " + why);
        }
        if (!requeued) {
            if (e == ENODEV || e == ENXIO) fail("camera " + path_ + " was disconnected", true);
            else fail("camera " + path_ + " stopped streaming: " + std::strerror(e), false);
            return;
        }
    }
}

// Runs on the capture thread. A null result means the frame is skipped, not that the stream ends.
image::FramePtr V4l2Camera::convert(const uint8_t* data, size_t size, double time, std::string* error) {
    const int w = current_.width, h = current_.height;
    switch (current_.pixelFormat) {
    case PixelFormat::yuyv: return yuyvToNv12(data, size, w, h, rowBytes_, time, frameMetadata(), error);
    case PixelFormat::mjpeg: return mjpegToNv12(data, size, time, frameMetadata(), error);
    case PixelFormat::nv12: {
        // The chroma plane follows the luma with the same row size and half the rows: at 1280x720
        // without padding, 921600 + 460800 = 1382400 bytes. Both are copied, padding included, so
        // the frame does not depend on the driver's buffer.
        const size_t lumaBytes = static_cast<size_t>(rowBytes_) * h;
        if (size < lumaBytes + static_cast<size_t>(rowBytes_) * (h / 2)) {
            if (error) *error = "an NV12 picture is short";
            return nullptr;
        }
        return image::Frame::nv12(w, h, std::vector<uint8_t>(data, data + lumaBytes), rowBytes_,
                                  std::vector<uint8_t>(data + lumaBytes, data + lumaBytes + rowBytes_ * (h / 2)),
                                  rowBytes_, time, frameMetadata());
    }
    }
    return nullptr;
}

}  // namespace capture
