#pragma once
// Holds a capture thread until a frame's time comes on the monotonic clock; stop() wakes it early.
#include <condition_variable>
#include <mutex>

namespace capture {

class FramePacer {
public:
    void reset();  // before a capture thread starts
    void stop();   // from any thread: the waiting thread returns false
    // Waits until dispatch::monotonicNow() reaches `time`. False when stopped.
    bool waitUntil(double time);
    bool stopped();

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopped_ = false;
};

}  // namespace capture
