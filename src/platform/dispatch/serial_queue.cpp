#include "platform/dispatch/serial_queue.h"

#include <pthread.h>

#include "platform/dispatch/worker_pool.h"

namespace dispatch {

void nameThisThread(const std::string& name) {
    // Linux thread names hold 15 characters.
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

SerialQueue::SerialQueue(std::string name) : name_(std::move(name)) {
    thread_ = std::thread([this] { run(); });
}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

bool SerialQueue::async(std::function<void()> fn) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return false;
        tasks_.push_back(std::move(fn));
    }
    wake_.notify_one();
    return true;
}

void SerialQueue::sync(const std::function<void()>& fn) {
    std::mutex doneMutex;
    std::condition_variable doneCv;
    bool done = false;
    const bool queued = async([&] {
        fn();
        std::lock_guard lock(doneMutex);
        done = true;
        doneCv.notify_one();
    });
    if (!queued) return;
    std::unique_lock lock(doneMutex);
    doneCv.wait(lock, [&] { return done; });
}

size_t SerialQueue::cancelPending() {
    std::lock_guard lock(mutex_);
    const size_t n = tasks_.size();
    tasks_.clear();
    return n;
}

void SerialQueue::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        tasks_.clear();
    }
    wake_.notify_all();
    if (thread_.joinable() && !isCurrent()) thread_.join();
}

void SerialQueue::run() {
    nameThisThread(name_);
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
            if (tasks_.empty()) return;  // stopping and drained
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
    }
}

}  // namespace dispatch
