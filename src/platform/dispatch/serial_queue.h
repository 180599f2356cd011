#pragma once
// A named thread that runs tasks one at a time, in the order they were given.
#include <functional>
#include <string>
#include <thread>

#include "platform/dispatch/task_queue.h"

namespace dispatch {

class SerialQueue {
public:
    explicit SerialQueue(std::string name);
    // Runs what is still queued, then joins the thread.
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    // Queues fn. Returns false (and drops fn) once the queue has been stopped.
    bool async(std::function<void()> fn);
    // Runs fn on the queue and waits for it. Must not be called from the queue itself.
    void sync(const std::function<void()>& fn);
    // Drops what has not started yet; returns how many tasks were dropped.
    size_t cancelPending();
    // Drops pending tasks, waits for the running one and joins; later async() calls are refused.
    void stop();

    bool isCurrent() const { return std::this_thread::get_id() == thread_.get_id(); }
    const std::string& name() const { return name_; }

private:
    std::string name_;
    TaskQueue tasks_;
    std::thread thread_;
};

}  // namespace dispatch
