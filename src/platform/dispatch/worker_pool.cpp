#include "platform/dispatch/worker_pool.h"

#include <algorithm>

namespace dispatch {

WorkerPool::WorkerPool(int threads, std::string name) : name_(std::move(name)) {
    const int n = std::max(1, threads);
    for (int i = 0; i < n; ++i) threads_.emplace_back([this] { run(); });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
}

void WorkerPool::async(std::function<void()> fn) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(fn));
    }
    wake_.notify_one();
}

WorkerPool& WorkerPool::global() {
    static WorkerPool pool(static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 2u, 8u)), "global");
    return pool;
}

void WorkerPool::run() {
    nameThisThread(name_);
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
            if (tasks_.empty()) return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
    }
}

}  // namespace dispatch
