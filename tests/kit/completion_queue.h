#pragma once
// A manual main queue that counts what other threads hand to it, so a network test can run the
// queue until a known number of completions has arrived and run, bounded in real time.
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "platform/dispatch/manual_main_queue.h"

namespace kittest {

class CompletionQueue final : public dispatch::MainQueue {
public:
    void post(std::function<void()> fn) override {
        inner_.post(std::move(fn));
        ++posted_;
    }
    dispatch::Cancel postAfter(double seconds, std::function<void()> fn) override {
        auto cancel = inner_.postAfter(seconds, std::move(fn));
        ++posted_;
        return cancel;
    }
    double now() const override { return inner_.now(); }
    bool isCurrent() const override { return inner_.isCurrent(); }

    // Runs the queue until `count` calls have been posted in all and every one has run.
    bool runUntilPosted(int count, double limitSeconds = 5.0) {
        const auto start = std::chrono::steady_clock::now();
        while (true) {
            const bool enough = posted_.load() >= count;
            inner_.runDue();
            if (enough && inner_.pending() == 0) return true;
            if (std::chrono::steady_clock::now() - start > std::chrono::duration<double>(limitSeconds)) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Waits, without running anything, until `count` calls have been posted in all.
    bool waitPosted(int count, double limitSeconds = 5.0) {
        const auto start = std::chrono::steady_clock::now();
        while (posted_.load() < count) {
            if (std::chrono::steady_clock::now() - start > std::chrono::duration<double>(limitSeconds)) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    int posted() const { return posted_.load(); }

private:
    dispatch::ManualMainQueue inner_;
    std::atomic<int> posted_{0};
};

}  // namespace kittest
