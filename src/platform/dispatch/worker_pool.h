#pragma once
// A fixed set of threads taking tasks from one queue: the stand-in for the global queues.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace dispatch {

void nameThisThread(const std::string& name);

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
    void run();

    std::string name_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace dispatch
