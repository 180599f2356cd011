#pragma once
// A camera that films a made-up scene: a textured background with a textured block crossing it at a
// known speed, at exact frame times. For tests of everything that reads frames; lossless by default.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/capture/camera.h"
#include "platform/capture/frame_pacer.h"

namespace capture {

struct SyntheticScene {
    double rate = 30;           // frames per second at start
    double speed = 300;         // pixels per second; positive = left to right
    double startX = -160;       // the block's left edge at the first frame
    int objectY = 300;          // the block's top row
    int objectWidth = 160;
    int objectHeight = 120;
    double startTime = 0;       // time of the first frame; 0 = the monotonic clock at start
    bool lossless = true;       // wait for the consumer and do not pace; false: real time
    int64_t frameLimit = 0;     // frames per start; 0 = endless
    double fieldOfView = 60;    // degrees
    bool withoutPixels = false; // frames arrive without a pixel buffer
};

class SyntheticCamera final : public Camera {
public:
    static std::shared_ptr<SyntheticCamera> make(SyntheticScene scene = {}, Role role = Role::wide,
                                                 std::string id = "synthetic");
    ~SyntheticCamera() override;

    // The block's left edge in a frame of the given time (the scene's truth, for checks).
    double objectX(double frameTime) const;
    double firstFrameTime() const { return firstTime_.load(); }

    // Fault injection: a non-empty reason refuses the next locks / rate changes / format changes.
    void refuseLocks(std::string reason);
    void refuseRates(std::string reason);
    void refuseFormats(std::string reason);
    // The stream fails with this reason after `frames` more frames.
    void failAfter(int64_t frames, std::string reason);

    bool waitsForConsumer() const override { return scene_.lossless; }

protected:
    std::string applyFormat(const Format& format, double frameDuration) override;
    std::string applyFrameDuration(double frameDuration) override;
    std::string applyExposure(double duration, double iso) override;
    std::string lockRefusal() const override;
    std::string startStreaming() override;
    void stopStreaming() override;

private:
    SyntheticCamera(SyntheticScene scene, Role role, std::string id);
    void run();
    image::FramePtr render(double time, double x) const;

    SyntheticScene scene_;
    std::vector<uint8_t> background_;  // luma, 1280 x 720
    std::vector<uint8_t> backgroundChroma_;
    std::atomic<double> frameDuration_;
    std::atomic<double> firstTime_{0};
    mutable std::mutex faultMutex_;
    std::string lockRefusal_, rateRefusal_, formatRefusal_, failReason_;
    int64_t failAfter_ = -1;
    FramePacer pacer_;
    std::thread thread_;
};

}  // namespace capture
