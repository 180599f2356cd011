/*
 * Holds the shared line of tasks and the loop that drains it. Callers push, threads in runTasks()
 * sleep inside pop(), and close() wakes them so that they can finish. Both closed_ and tasks_ are
 * touched only under mutex_.
 */
#include "platform/dispatch/task_queue.h"

#include <pthread.h>
#include <string>

namespace dispatch {

bool TaskQueue::push(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        if (closed_) return false;
        tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
    return true;
}

bool TaskQueue::pop(std::function<void()>& task) {
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [this] { return closed_ || !tasks_.empty(); });
    // The wait is over, so empty here means closed. A closed line that still has tasks goes on
    // handing them out.
    if (tasks_.empty()) return false;
    task = std::move(tasks_.front());
    tasks_.pop_front();
    return true;
}

size_t TaskQueue::close(bool dropPending) {
    size_t dropped = 0;
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        if (dropPending) {
            dropped = tasks_.size();
            tasks_.clear();
        }
    }
    // Every sleeping thread has to see the closing; waking just one would leave the others asleep
    // and their joins stuck.
    wake_.notify_all();
    return dropped;
}

size_t TaskQueue::clear() {
    std::lock_guard lock(mutex_);
    const size_t n = tasks_.size();
    // closed_ stays as it was, so an open line still accepts tasks after this.
    tasks_.clear();
    return n;
}

void nameThisThread(const std::string& name) {
    // Linux thread names hold 15 characters.
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

void runTasks(TaskQueue& queue, const std::string& threadName) {
    nameThisThread(threadName);
    std::function<void()> task;
    while (queue.pop(task)) {
        task();
        task = nullptr;  // release what the task held before waiting again
    }
}

}  // namespace dispatch
