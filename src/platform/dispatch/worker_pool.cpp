/*
 * Starts a fixed number of threads that share one TaskQueue, so tasks are taken in order but may
 * overlap and finish in any order.
 */
#include "platform/dispatch/worker_pool.h"

#include <algorithm>

namespace dispatch {

WorkerPool::WorkerPool(int threads, std::string name) : name_(std::move(name)) {
    // Without at least one thread, queued tasks would never run.
    const int n = std::max(1, threads);
    for (int i = 0; i < n; ++i) threads_.emplace_back([this] { runTasks(tasks_, name_); });
}

WorkerPool::~WorkerPool() {
    tasks_.close(false);
    for (auto& t : threads_) t.join();
}

void WorkerPool::async(std::function<void()> fn) { tasks_.push(std::move(fn)); }

WorkerPool& WorkerPool::global() {
    // hardware_concurrency() may return 0 when the count is unknown; the clamp then gives 2.
    static WorkerPool pool(static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 2u, 8u)), "global");
    return pool;
}

}  // namespace dispatch
