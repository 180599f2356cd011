#pragma once
// The automatic restart after a result: armed by START with automatic reset on, it starts the
// next measurement 2 s after each result. A pending restart is cancelled by disarming (STOP, the
// return from the settings screen) and when its owner goes.
#include <functional>

#include "platform/dispatch/cancel.h"
#include "platform/dispatch/main_queue.h"

namespace live {

class AutoRestart {
public:
    static constexpr double kDelay = 2.0;

    explicit AutoRestart(dispatch::MainQueue& main) : main_(main) {}
    ~AutoRestart() { pending_.cancel(); }
    AutoRestart(const AutoRestart&) = delete;
    AutoRestart& operator=(const AutoRestart&) = delete;

    void arm() { armed_ = true; }
    void disarm() {
        armed_ = false;
        pending_.cancel();
        scheduled_ = false;
    }
    bool armed() const { return armed_; }

    // Runs `start` kDelay seconds from now unless disarmed or destroyed first. Main queue only.
    void schedule(std::function<void()> start) {
        pending_.cancel();
        scheduled_ = true;
        pending_ = main_.postAfter(kDelay, lifetime_.wrap([this, start = std::move(start)] {
            scheduled_ = false;
            if (armed_) start();
        }));
    }
    bool pending() const { return scheduled_; }

private:

    dispatch::MainQueue& main_;
    bool armed_ = false;
    bool scheduled_ = false;
    dispatch::Cancel pending_;
    dispatch::Lifetime lifetime_;
};

}  // namespace live
