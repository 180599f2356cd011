/*
 * Answers the system calls of a V4L2 capture client from state in memory, guarded by one mutex.
 * The client sets format and rate, requests, maps and queues buffers, starts the stream, then
 * alternates poll and DQBUF; a picture is generated into the buffer as it is dequeued. The fault
 * setters change how later calls answer, and the getters read back what the client has set. The
 * frame count runs on across stream restarts.
 */
#include "fakes/capture/fake_v4l2_device.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/mman.h>
#include <thread>

#include "platform/image/codec.h"

namespace capture {
namespace {

constexpr int kFd = 7;
// A buffer's mmap offset is its index shifted by this many bits: index 2 becomes 2 << 24 =
// 33554432, and mmap() shifts it back.
constexpr int kOffsetShift = 24;

// Reports an error as the system calls do: the code in errno and -1 as the result.
int fail(int e) {
    errno = e;
    return -1;
}

}  // namespace

// `modes` must not be empty, because S_FMT falls back to the first one.
FakeV4l2Device::FakeV4l2Device(std::vector<FakeMode> modes) : modes_(std::move(modes)) {
    controls_[V4L2_CID_EXPOSURE_AUTO] = V4L2_EXPOSURE_APERTURE_PRIORITY;
    controls_[V4L2_CID_EXPOSURE_ABSOLUTE] = 156;
    controls_[V4L2_CID_GAIN] = 0;
}

// The luma rises by one every 8 columns from 16 to 215 and starts again at x = 1600; x = 80 gives
// 16 + 10 = 26.
uint8_t FakeV4l2Device::lumaAt(int x) { return static_cast<uint8_t>(16 + (x / 8) % 200); }

void FakeV4l2Device::failOpen(int error) { std::lock_guard l(mutex_); openError_ = error; }
// The mode is stored without rates; S_FMT takes them from the mode list if it holds the same
// format and size.
void FakeV4l2Device::grantFormat(PixelFormat format, int width, int height) {
    std::lock_guard l(mutex_);
    grantedFormat_ = FakeMode{format, width, height, {}};
}
void FakeV4l2Device::grantRate(int asked, int granted) { std::lock_guard l(mutex_); grantedRates_[asked] = granted; }
void FakeV4l2Device::withControls(bool exposure, bool gain) {
    std::lock_guard l(mutex_);
    exposureControl_ = exposure;
    gainControl_ = gain;
}
void FakeV4l2Device::unplugAfter(int frames) { std::lock_guard l(mutex_); unplugAfter_ = frames; }
void FakeV4l2Device::limitFrames(int frames) { std::lock_guard l(mutex_); frameLimit_ = frames; }

std::string FakeV4l2Device::fourcc() const {
    std::lock_guard l(mutex_);
    return pixelFormatName(current_.format);
}
int FakeV4l2Device::width() const { std::lock_guard l(mutex_); return current_.width; }
int FakeV4l2Device::height() const { std::lock_guard l(mutex_); return current_.height; }
int FakeV4l2Device::rate() const { std::lock_guard l(mutex_); return rate_; }
bool FakeV4l2Device::streaming() const { std::lock_guard l(mutex_); return streaming_; }
int FakeV4l2Device::framesDequeued() const { std::lock_guard l(mutex_); return sequence_; }
int FakeV4l2Device::streamStarts() const { std::lock_guard l(mutex_); return starts_; }
// Gives -1 for an id that has no stored value.
int FakeV4l2Device::control(uint32_t id) const {
    std::lock_guard l(mutex_);
    auto it = controls_.find(id);
    return it == controls_.end() ? -1 : it->second;
}

int FakeV4l2Device::open(const std::string&, int) {
    std::lock_guard l(mutex_);
    if (openError_) return fail(openError_);
    return kFd;
}

int FakeV4l2Device::close(int fd) { return fd == kFd ? 0 : fail(EBADF); }

// Hands out the slot's own memory, so the pointer holds until the next REQBUFS discards the slots.
// Any length up to the slot's size is accepted.
void* FakeV4l2Device::mmap(size_t length, int, int, int fd, off_t offset) {
    std::lock_guard l(mutex_);
    const auto index = static_cast<size_t>(offset >> kOffsetShift);
    if (fd != kFd || unplugged_ || index >= buffers_.size() || length > buffers_[index].data.size()) {
        errno = unplugged_ ? ENODEV : EINVAL;
        return MAP_FAILED;
    }
    return buffers_[index].data.data();
}

// Nothing to release: the memory belongs to `buffers_`.
int FakeV4l2Device::munmap(void*, size_t) { return 0; }

int FakeV4l2Device::poll(int fd, short, int timeoutMs) {
    {
        std::lock_guard l(mutex_);
        if (fd != kFd) return fail(EBADF);
        if (unplugged_) return POLLERR | POLLHUP;
        const bool more = frameLimit_ == 0 || sequence_ < frameLimit_;
        const bool queued = std::any_of(buffers_.begin(), buffers_.end(), [](const Slot& s) { return s.queued; });
        // Readable means that DQBUF would succeed now: streaming, a queued buffer and frames left
        // under the limit.
        if (streaming_ && queued && more) return POLLIN;
    }
    // Sleeps outside the lock so that other threads can queue buffers or stop the stream
    // meanwhile. The wait is cut to 2 ms whatever the timeout, which keeps tests of missing frames
    // short.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(timeoutMs, 2)));
    return 0;
}

// Holds the mutex for the whole request, so handle(), findMode() and fill() run under it and must
// not lock it or call the public getters.
int FakeV4l2Device::ioctl(int fd, unsigned long request, void* arg) {
    std::lock_guard l(mutex_);
    if (fd != kFd) return fail(EBADF);
    if (unplugged_) return fail(ENODEV);
    return handle(request, arg);
}

const FakeMode* FakeV4l2Device::findMode(uint32_t fourcc, int width, int height) const {
    for (const auto& m : modes_)
        if (v4l2FourCC(m.format) == fourcc && m.width == width && m.height == height) return &m;
    return nullptr;
}

int FakeV4l2Device::handle(unsigned long request, void* arg) {
    switch (request) {
    case VIDIOC_QUERYCAP: {
        auto* c = static_cast<v4l2_capability*>(arg);
        std::strncpy(reinterpret_cast<char*>(c->card), "Fake camera", sizeof c->card);
        c->device_caps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
        c->capabilities = c->device_caps | V4L2_CAP_DEVICE_CAPS;
        return 0;
    }
    case VIDIOC_QUERYCTRL: {
        auto* q = static_cast<v4l2_queryctrl*>(arg);
        if (q->id == V4L2_CID_EXPOSURE_ABSOLUTE && exposureControl_) q->minimum = 1, q->maximum = 5000;
        else if (q->id == V4L2_CID_EXPOSURE_AUTO && exposureControl_) q->minimum = 0, q->maximum = 3;
        else if (q->id == V4L2_CID_GAIN && gainControl_) q->minimum = 0, q->maximum = 255;
        else return fail(EINVAL);
        return 0;
    }
    case VIDIOC_G_CTRL:
    case VIDIOC_S_CTRL: {
        auto* c = static_cast<v4l2_control*>(arg);
        const bool present = ((c->id == V4L2_CID_EXPOSURE_ABSOLUTE || c->id == V4L2_CID_EXPOSURE_AUTO) &&
                              exposureControl_) || (c->id == V4L2_CID_GAIN && gainControl_);
        if (!present) return fail(EINVAL);
        if (request == VIDIOC_G_CTRL) c->value = controls_[c->id];
        else controls_[c->id] = c->value;
        return 0;
    }
    case VIDIOC_ENUM_FMT: {
        auto* d = static_cast<v4l2_fmtdesc*>(arg);
        std::vector<uint32_t> seen;
        // Lists each format once, in the order of first appearance: modes YUYV, MJPEG, YUYV give
        // index 0 YUYV and 1 MJPEG, and index 2 ends the enumeration with EINVAL.
        for (const auto& m : modes_)
            if (std::find(seen.begin(), seen.end(), v4l2FourCC(m.format)) == seen.end()) seen.push_back(v4l2FourCC(m.format));
        if (d->index >= seen.size()) return fail(EINVAL);
        d->pixelformat = seen[d->index];
        return 0;
    }
    case VIDIOC_ENUM_FRAMESIZES: {
        auto* s = static_cast<v4l2_frmsizeenum*>(arg);
        uint32_t n = 0;
        // `n` advances just for modes of the asked format, since && skips the increment for the
        // others; index 1 is thus the second size of that format.
        for (const auto& m : modes_)
            if (v4l2FourCC(m.format) == s->pixel_format && n++ == s->index) {
                s->type = V4L2_FRMSIZE_TYPE_DISCRETE;
                s->discrete.width = static_cast<uint32_t>(m.width);
                s->discrete.height = static_cast<uint32_t>(m.height);
                return 0;
            }
        return fail(EINVAL);
    }
    case VIDIOC_ENUM_FRAMEINTERVALS: {
        auto* v = static_cast<v4l2_frmivalenum*>(arg);
        const FakeMode* m = findMode(v->pixel_format, static_cast<int>(v->width), static_cast<int>(v->height));
        if (!m || v->index >= m->rates.size()) return fail(EINVAL);
        v->type = V4L2_FRMIVAL_TYPE_DISCRETE;
        // V4L2 lists frame intervals, not rates: 30 frames per second is 1/30 s.
        v->discrete.numerator = 1;
        v->discrete.denominator = static_cast<uint32_t>(m->rates[v->index]);
        return 0;
    }
    case VIDIOC_S_FMT: {
        // The size of the slots follows the format, so they must be released first, by a REQBUFS
        // with count 0.
        if (streaming_ || !buffers_.empty()) return fail(EBUSY);
        auto* f = static_cast<v4l2_format*>(arg);
        const FakeMode* m = findMode(f->fmt.pix.pixelformat, static_cast<int>(f->fmt.pix.width),
                                     static_cast<int>(f->fmt.pix.height));
        // A granted format wins over the asked one; without it an exact match is used, else the
        // first mode.
        FakeMode chosen = grantedFormat_ ? *grantedFormat_ : m ? *m : modes_.front();  // drivers adjust, not fail
        current_ = chosen;
        if (const FakeMode* known = findMode(v4l2FourCC(chosen.format), chosen.width, chosen.height)) current_ = *known;
        // Applies while no rate is set; a rate chosen earlier survives a change of format.
        if (rate_ == 0 && !current_.rates.empty()) rate_ = current_.rates.front();
        f->fmt.pix.width = static_cast<uint32_t>(chosen.width);
        f->fmt.pix.height = static_cast<uint32_t>(chosen.height);
        f->fmt.pix.pixelformat = v4l2FourCC(chosen.format);
        // Bytes in a row of the first plane: at width 640, 1280 for YUYV and 640 for NV12.
        // Compressed pictures have no fixed row length, hence 0.
        f->fmt.pix.bytesperline = static_cast<uint32_t>(chosen.format == PixelFormat::yuyv ? 2 * chosen.width
                                                        : chosen.format == PixelFormat::nv12 ? chosen.width
                                                                                             : 0);
        // The cached picture has the old size; fill() encodes a new one when needed.
        jpeg_.clear();
        return 0;
    }
    case VIDIOC_G_PARM:
    case VIDIOC_S_PARM: {
        auto* p = static_cast<v4l2_streamparm*>(arg);
        if (request == VIDIOC_S_PARM) {
            if (streaming_) return fail(EBUSY);
            const auto& t = p->parm.capture.timeperframe;
            // The rate is the inverse of the interval, so 1/15 s asks for 15. A zero numerator
            // counts as 30.
            const double asked = t.numerator ? static_cast<double>(t.denominator) / t.numerator : 30;
            // Picks the nearest listed rate: of 30 and 15, 20 gets 15. On a tie the earlier entry
            // stays, so of 30 and 20, 25 gets 30.
            int best = current_.rates.empty() ? 30 : current_.rates.front();
            for (int r : current_.rates)
                if (std::abs(r - asked) < std::abs(best - asked)) best = r;
            // Looked up by the rounded rate, so 30000/1001 (about 29.97) finds an entry for 30.
            const auto granted = grantedRates_.find(static_cast<int>(std::lround(asked)));
            rate_ = granted != grantedRates_.end() ? granted->second : best;
        }
        p->parm.capture.capability = V4L2_CAP_TIMEPERFRAME;
        p->parm.capture.timeperframe.numerator = 1;
        p->parm.capture.timeperframe.denominator = static_cast<uint32_t>(rate_);
        return 0;
    }
    case VIDIOC_REQBUFS: {
        auto* r = static_cast<v4l2_requestbuffers*>(arg);
        if (streaming_) return fail(EBUSY);
        // Earlier slots go in any case, so a count of 0 just frees them. The capped count is
        // written back for the client to read.
        buffers_.clear();
        r->count = std::min(r->count, 4u);
        // Two bytes per pixel fit YUYV exactly and leave room for NV12's one and a half; 640 x 480
        // gives 614400. An MJPEG picture must fit in it too.
        const size_t size = static_cast<size_t>(current_.width) * current_.height * 2;
        for (uint32_t i = 0; i < r->count; ++i) buffers_.push_back({std::vector<uint8_t>(size), false});
        return 0;
    }
    case VIDIOC_QUERYBUF:
    case VIDIOC_QBUF: {
        auto* b = static_cast<v4l2_buffer*>(arg);
        if (b->index >= buffers_.size()) return fail(EINVAL);
        b->length = static_cast<uint32_t>(buffers_[b->index].data.size());
        // The client passes this offset to mmap().
        b->m.offset = b->index << kOffsetShift;
        if (request == VIDIOC_QBUF) buffers_[b->index].queued = true;
        return 0;
    }
    case VIDIOC_DQBUF: {
        auto* b = static_cast<v4l2_buffer*>(arg);
        if (!streaming_) return fail(EINVAL);
        if (frameLimit_ && sequence_ >= frameLimit_) return fail(EAGAIN);
        // Takes the lowest queued index, whatever the order of queueing.
        auto it = std::find_if(buffers_.begin(), buffers_.end(), [](const Slot& s) { return s.queued; });
        if (it == buffers_.end()) return fail(EAGAIN);
        it->queued = false;
        b->index = static_cast<uint32_t>(it - buffers_.begin());
        fill(it->data, b->bytesused);
        // Stamps follow from the frame number and the rate, not from a real clock: at 15 frames
        // per second frame 3 gets 100 + 3/15 = 100.2 s, stored as 100 s and 200000 µs.
        const double stamp = kFirstStamp + static_cast<double>(sequence_) / rate_;
        b->timestamp.tv_sec = static_cast<time_t>(stamp);
        b->timestamp.tv_usec = static_cast<suseconds_t>(std::lround((stamp - static_cast<double>(b->timestamp.tv_sec)) * 1e6));
        b->flags = V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC;
        b->sequence = static_cast<uint32_t>(sequence_++);
        // The frame that reaches the count is still delivered. After unplugAfter(3) the third
        // DQBUF succeeds and the next ioctl fails with ENODEV.
        if (unplugAfter_ >= 0 && sequence_ >= unplugAfter_) unplugged_ = true;
        return 0;
    }
    case VIDIOC_STREAMON:
        if (buffers_.empty()) return fail(EINVAL);
        streaming_ = true;
        ++starts_;
        return 0;
    case VIDIOC_STREAMOFF:
        streaming_ = false;
        // Stopping takes all buffers off the queue but keeps them allocated; the client must queue
        // them again before a restart yields frames.
        for (auto& s : buffers_) s.queued = false;
        return 0;
    default: return fail(ENOTTY);
    }
}

// Writes one picture of the current format and sets `used` to its length in bytes. The buffer must
// have the size REQBUFS gave it.
void FakeV4l2Device::fill(std::vector<uint8_t>& buffer, uint32_t& used) {
    const int w = current_.width, h = current_.height;
    switch (current_.format) {
    case PixelFormat::yuyv:
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; x += 2) {
                // Four bytes carry two pixels: a luma each and a shared pair of chroma values. The
                // width must therefore be even.
                uint8_t* p = buffer.data() + (static_cast<size_t>(y) * w + x) * 2;
                p[0] = lumaAt(x), p[1] = 100, p[2] = lumaAt(x + 1), p[3] = 160;
            }
        used = static_cast<uint32_t>(w * h * 2);
        return;
    case PixelFormat::nv12:
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) buffer[static_cast<size_t>(y) * w + x] = lumaAt(x);
        // Half as many chroma bytes follow the luma plane, all at the neutral 128, so the picture
        // is grey. At 640 x 480 that is 307200 + 153600 = 460800 bytes.
        std::fill(buffer.begin() + static_cast<long>(w) * h, buffer.begin() + static_cast<long>(w) * h * 3 / 2, 128);
        used = static_cast<uint32_t>(w * h * 3 / 2);
        return;
    case PixelFormat::mjpeg:
        // Encoded once and then copied for each frame until S_FMT clears it, which spares the cost
        // of encoding every time.
        if (jpeg_.empty()) {
            auto picture = image::BgraImage::make(w, h);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    uint8_t* p = picture->row(y) + 4 * x;
                    p[0] = p[1] = p[2] = lumaAt(x);
                    p[3] = 255;
                }
            jpeg_ = *image::encodeJpeg(*picture, 95, {}, nullptr, image::JpegChroma::halfWidth);  // as webcams send
        }
        std::copy(jpeg_.begin(), jpeg_.end(), buffer.begin());
        used = static_cast<uint32_t>(jpeg_.size());
        return;
    }
}

}  // namespace capture
