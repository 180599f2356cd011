#pragma once
// The main queue: where every screen lives and every final computation runs.
#include <functional>

#include "platform/dispatch/cancel.h"

namespace dispatch {

class MainQueue {
public:
    virtual ~MainQueue() = default;

    // Runs fn on the main queue, after what is already queued. Safe from any thread.
    virtual void post(std::function<void()> fn) = 0;
    // Runs fn on the main queue once `seconds` have passed, unless cancelled first. Safe from any thread.
    virtual Cancel postAfter(double seconds, std::function<void()> fn) = 0;
    // The queue's clock, in seconds (monotonic; virtual in tests).
    virtual double now() const = 0;
    // True on the thread that runs this queue.
    virtual bool isCurrent() const = 0;

    // Runs fn every `interval` seconds, the first time one interval from now, until cancelled.
    Cancel repeat(double interval, std::function<void()> fn);
};

// The program's main queue. The program (or a test main) installs it before any screen exists.
MainQueue& mainQueue();
void setMainQueue(MainQueue* queue);

}  // namespace dispatch
