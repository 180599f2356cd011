#include "platform/capture/frame_pacer.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include "platform/dispatch/clock.h"

namespace capture {

void FramePacer::reset() {
    std::lock_guard lock(mutex_);
    stopped_ = false;
}

void FramePacer::stop() {
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    wake_.notify_all();
}

bool FramePacer::stopped() {
    std::lock_guard lock(mutex_);
    return stopped_;
}

bool FramePacer::waitUntil(double time) {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (stopped_) return false;
        const double left = time - dispatch::monotonicNow();
        if (left <= 0) return true;
        // steady_clock is CLOCK_MONOTONIC on Linux; wait in slices so a clock base mismatch cannot stall.
        wake_.wait_for(lock, std::chrono::duration<double>(std::min(left, 0.1)));
    }
}

}  // namespace capture
