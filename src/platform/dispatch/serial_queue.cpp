/*
 * Runs tasks on one thread that loops in runTasks() until its TaskQueue is closed, which is why
 * the destructor and stop() close the queue before they join.
 */
#include "platform/dispatch/serial_queue.h"

#include <condition_variable>
#include <mutex>

namespace dispatch {

SerialQueue::SerialQueue(std::string name) : name_(std::move(name)) {
    thread_ = std::thread([this] { runTasks(tasks_, name_); });
}

SerialQueue::~SerialQueue() {
    tasks_.close(false);
    if (thread_.joinable()) thread_.join();
}

bool SerialQueue::async(std::function<void()> fn) { return tasks_.push(std::move(fn)); }

void SerialQueue::sync(const std::function<void()>& fn) {
    std::mutex doneMutex;
    std::condition_variable doneCv;
    bool done = false;
    const bool queued = async([&] {
        fn();
        // Notifying under the lock keeps sync() from returning and destroying doneCv while it is
        // still in use here.
        std::lock_guard lock(doneMutex);
        done = true;
        doneCv.notify_one();
    });
    // A refused task would never set done, so waiting for it would hang.
    if (!queued) return;
    std::unique_lock lock(doneMutex);
    doneCv.wait(lock, [&] { return done; });
}

size_t SerialQueue::cancelPending() { return tasks_.clear(); }

void SerialQueue::stop() {
    tasks_.close(true);
    // A thread cannot join itself, so a stop() made from a task leaves the join for later.
    if (thread_.joinable() && !isCurrent()) thread_.join();
}

}  // namespace dispatch
