#pragma once
// Collects the frames a session delivers, until a count or a runtime error.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/capture/session.h"
#include "platform/capture/video_output.h"
#include "platform/dispatch/clock.h"

namespace capture {

struct FrameCollector {
    std::shared_ptr<VideoFrameOutput> out = std::make_shared<VideoFrameOutput>();
    Session session;
    std::mutex m;
    std::condition_variable cv;
    std::vector<image::FramePtr> frames;
    std::vector<double> lateness;  // delivery time - frame time
    std::string error;

    explicit FrameCollector(std::shared_ptr<Camera> camera) {
        out->setHandlers([this](const image::FramePtr& f) {
            std::lock_guard l(m);
            lateness.push_back(dispatch::monotonicNow() - f->time());
            frames.push_back(f);
            cv.notify_all();
        });
        session.setRuntimeErrorHandler([this](const std::string& why) {
            std::lock_guard l(m);
            error = why;
            cv.notify_all();
        });
        session.addInput(std::move(camera));
        session.addOutput(out);
    }
    // A test that ends early (a failed assertion) must not leave the camera delivering into the
    // members destroyed before the session.
    ~FrameCollector() { session.stop(); }
    FrameCollector(const FrameCollector&) = delete;
    FrameCollector& operator=(const FrameCollector&) = delete;
    size_t count() {
        std::lock_guard l(m);
        return frames.size();
    }
    std::string failure() {
        std::lock_guard l(m);
        return error;
    }
    bool waitFor(size_t n) {
        std::unique_lock l(m);
        return cv.wait_for(l, std::chrono::seconds(120),  // ends only a failing wait (sanitizers on a busy machine)
                            [&] { return frames.size() >= n || !error.empty(); });
    }
};

}  // namespace capture
