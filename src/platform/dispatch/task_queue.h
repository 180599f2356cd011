#pragma once
// The waiting line behind serial queues and the worker pool: tasks in order, and threads that
// sleep until there is one or the line is closed.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

namespace dispatch {

class TaskQueue {
public:
    // False (and the task dropped) once the line is closed.
    bool push(std::function<void()> task);
    // Waits for the next task; none once the line is closed and empty.
    bool pop(std::function<void()>& task);
    // Closes the line; what is queued still runs unless `dropPending`. Returns how many were dropped.
    size_t close(bool dropPending);
    size_t clear();

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    bool closed_ = false;
};

// Names the calling thread as the system shows it (cut to 15 characters).
void nameThisThread(const std::string& name);

// Runs tasks from `queue` on the calling thread until it is closed and empty.
void runTasks(TaskQueue& queue, const std::string& threadName);

}  // namespace dispatch
