#pragma once
// A fixed set of threads taking tasks from one queue: the stand-in for the global queues.
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/dispatch/task_queue.h"

namespace dispatch {

class WorkerPool {
public:
    explicit WorkerPool(int threads, std::string name = "worker");
    // Runs what is queued, then joins the threads.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void async(std::function<void()> fn);
    int size() const { return static_cast<int>(threads_.size()); }

    // The program-wide pool, sized to the machine.
    static WorkerPool& global();

private:
    std::string name_;
    TaskQueue tasks_;
    std::vector<std::thread> threads_;
};

}  // namespace dispatch
