/*
 * Draws frames with known content, so a test can compare what a reader of frames found with what
 * was really there. A background is built once in the constructor; startStreaming then fixes the
 * first frame time and launches a thread that computes each frame's time, paints the block at its
 * position for that time and delivers the frame. The test's thread and the streaming thread meet
 * in two atomics, frame duration and first time, and in the fault fields, which faultMutex_
 * guards. An empty string from an apply method means the change was accepted.
 */
#include "fakes/capture/synthetic_camera.h"

#include <cmath>

#include "platform/dispatch/clock.h"

namespace capture {
namespace {

constexpr int kW = image::Frame::kWidth;
constexpr int kH = image::Frame::kHeight;

// A fixed pseudo-random texture, so trackers and histograms have something to hold on to.
uint8_t texture(int x, int y, uint32_t seed) {
    // Dividing by 8 first gives each 8 by 8 cell one value: x from 0 to 7 all count as 0. Unsigned
    // arithmetic lets the products wrap without undefined behaviour.
    uint32_t h = static_cast<uint32_t>(x / 8) * 73856093u ^ static_cast<uint32_t>(y / 8) * 19349663u ^ seed;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return static_cast<uint8_t>(h & 0xff);
}

}  // namespace

std::shared_ptr<SyntheticCamera> SyntheticCamera::make(SyntheticScene scene, Role role, std::string id) {
    // The constructor is private, so std::make_shared could not call it.
    return std::shared_ptr<SyntheticCamera>(new SyntheticCamera(scene, role, std::move(id)));
}

SyntheticCamera::SyntheticCamera(SyntheticScene scene, Role role, std::string id)
    : Camera(id, "Synthetic scene " + id, role), scene_(scene), frameDuration_(1 / scene.rate) {
    Format f;
    f.width = kW;
    f.height = kH;
    f.pixelFormat = PixelFormat::nv12;
    f.rates = {{1, 240}};
    f.fieldOfView = scene.fieldOfView;
    f.maxZoom = 4;
    f.minExposure = 1.0 / 8000;
    f.maxExposure = 1.0;
    f.minISO = 25;
    f.maxISO = 1600;
    Format small = f;
    small.width = 640;
    small.height = 360;
    setFormats({f, small}, 0, 1 / scene.rate);
    setExposureState(true, 1.0 / 500, 100);

    // Background luma lies in 70 to 149 and the block's in 180 to 249, so the two ranges never
    // meet.
    background_.resize(static_cast<size_t>(kW) * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            background_[static_cast<size_t>(y) * kW + x] = static_cast<uint8_t>(70 + texture(x, y, 1) % 80);
    // One chroma row serves two luma rows, with Cb and Cr interleaved, hence full width and half
    // height.
    backgroundChroma_.resize(static_cast<size_t>(kW) * kH / 2);
    for (int y = 0; y < kH / 2; ++y)
        for (int x = 0; x < kW; ++x)
            backgroundChroma_[static_cast<size_t>(y) * kW + x] = static_cast<uint8_t>(112 + texture(x, y, 2) % 32);
}

// Stopped here while this class's members and overrides still exist: run() uses them, and
// destroying a joinable std::thread terminates the process.
SyntheticCamera::~SyntheticCamera() { stop(); }

double SyntheticCamera::objectX(double frameTime) const {
    // With the default scene, half a second after the first frame gives -160 + 300 x 0.5 = -10, a
    // block partly off the left edge.
    return scene_.startX + scene_.speed * (frameTime - firstTime_.load());
}

void SyntheticCamera::refuseLocks(std::string reason) {
    std::lock_guard lock(faultMutex_);
    lockRefusal_ = std::move(reason);
}

void SyntheticCamera::refuseRates(std::string reason) {
    std::lock_guard lock(faultMutex_);
    rateRefusal_ = std::move(reason);
}

void SyntheticCamera::refuseFormats(std::string reason) {
    std::lock_guard lock(faultMutex_);
    formatRefusal_ = std::move(reason);
}

void SyntheticCamera::failAfter(int64_t frames, std::string reason) {
    std::lock_guard lock(faultMutex_);
    failAfter_ = frames;
    failReason_ = std::move(reason);
}

std::string SyntheticCamera::lockRefusal() const {
    std::lock_guard lock(faultMutex_);
    return lockRefusal_;
}

std::string SyntheticCamera::applyFormat(const Format&, double frameDuration) {
    std::lock_guard lock(faultMutex_);
    // The refusal is checked first, so a refused change leaves the old duration in force.
    if (!formatRefusal_.empty()) return formatRefusal_;
    frameDuration_ = frameDuration;
    return {};
}

std::string SyntheticCamera::applyFrameDuration(double frameDuration) {
    std::lock_guard lock(faultMutex_);
    if (!rateRefusal_.empty()) return rateRefusal_;
    frameDuration_ = frameDuration;
    return {};
}

std::string SyntheticCamera::applyExposure(double, double) { return {}; }

std::string SyntheticCamera::startStreaming() {
    pacer_.reset();
    // Set before the thread starts, because run() takes its time base from it.
    firstTime_ = scene_.startTime > 0 ? scene_.startTime : dispatch::monotonicNow();
    thread_ = std::thread([this] { run(); });
    return {};
}

void SyntheticCamera::stopStreaming() {
    // Stop comes before join, or join would wait for a loop that may be endless.
    pacer_.stop();
    if (thread_.joinable()) thread_.join();
}

void SyntheticCamera::run() {
    // Times as base + k x duration, so they stay exact over long runs; a rate change starts a new base.
    double base = firstTime_.load(), duration = frameDuration_.load();
    int64_t k = 0;
    for (int64_t n = 0; scene_.frameLimit == 0 || n < scene_.frameLimit; ++n, ++k) {
        // The frame that notices a change keeps its old time; the new spacing starts after it.
        // Going from 30 to 10 a second at k = 3 moves base by 0.1 s, and the next frame follows
        // 0.1 s later.
        if (const double d = frameDuration_.load(); d != duration) {
            base += k * duration;
            duration = d;
            k = 0;
        }
        const double time = base + static_cast<double>(k) * duration;
        {
            std::unique_lock lock(faultMutex_);
            // -1 means no failure is planned. failAfter(2) lets two frames through and fails in
            // place of the third.
            if (failAfter_ == 0) {
                failAfter_ = -1;
                const std::string why = failReason_;
                // The mutex is not recursive, so it is released before fail() in case that call
                // reaches an override that locks it.
                lock.unlock();
                fail(why, true);
                return;
            }
            if (failAfter_ > 0) --failAfter_;
        }
        image::FramePtr frame = render(time, objectX(time));
        // The frame is drawn before the wait, so drawing time does not delay it.
        if (scene_.lossless ? pacer_.stopped() : !pacer_.waitUntil(time)) return;
        deliver(std::move(frame));
    }
}

image::FramePtr SyntheticCamera::render(double time, double x) const {
    if (scene_.withoutPixels) return image::Frame::withoutPixels(time, frameMetadata());
    std::vector<uint8_t> luma = background_;
    std::vector<uint8_t> chroma = backgroundChroma_;
    const int left = static_cast<int>(std::lround(x));
    // Clipping to the picture: left = -10 and width 160 give columns 0 to 149. A block wholly
    // outside leaves an empty range and the loops do nothing.
    const int x0 = std::max(0, left), x1 = std::min(kW, left + scene_.objectWidth);
    const int y0 = std::max(0, scene_.objectY), y1 = std::min(kH, scene_.objectY + scene_.objectHeight);
    for (int y = y0; y < y1; ++y)
        for (int px = x0; px < x1; ++px)
            luma[static_cast<size_t>(y) * kW + px] = static_cast<uint8_t>(180 + texture(px - left, y, 3) % 70);
    // Rows round outwards to cover odd edges, and the column is made even so that each step starts
    // on a Cb byte: x0 = 151 starts at 150.
    for (int y = y0 / 2; y < (y1 + 1) / 2; ++y)
        for (int px = x0 & ~1; px < x1; px += 2) {
            chroma[static_cast<size_t>(y) * kW + px] = 90;       // Cb
            chroma[static_cast<size_t>(y) * kW + px + 1] = 180;  // Cr
        }
    return image::Frame::nv12(kW, kH, std::move(luma), kW, std::move(chroma), kW, time, frameMetadata());
}

}  // namespace capture
