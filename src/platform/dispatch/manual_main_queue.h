#pragma once
// A main queue for tests: nothing runs until the test says so, and time is virtual.
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/dispatch/main_queue.h"

namespace dispatch {

class ManualMainQueue final : public MainQueue {
public:
    explicit ManualMainQueue(double startTime = 1000.0);

    void post(std::function<void()> fn) override;
    Cancel postAfter(double seconds, std::function<void()> fn) override;
    double now() const override;
    bool isCurrent() const override;

    // Runs everything due now, including what those calls post for now. Returns how many ran.
    int runDue();
    // Moves the clock forward, running each delayed call at its own time, in order.
    int advance(double seconds);
    // Number of calls waiting (cancelled ones included until their time comes).
    size_t pending() const;
    // Moves the clock forward to `time` when no call is due by then, running nothing: what
    // advance() would do then, but callable from any thread. False, leaving the clock alone, when
    // a call is due by `time` (cancelled ones included): the owner has to run it.
    bool advanceIfNothingDue(double time);

private:
    struct Entry {
        double due;
        uint64_t order;
        std::function<void()> fn;
        Cancel cancel;
    };
    bool popDue(double limit, Entry& out);

    mutable std::mutex mutex_;
    double now_;
    uint64_t nextOrder_ = 0;
    std::vector<Entry> entries_;
    std::thread::id owner_;
};

}  // namespace dispatch
