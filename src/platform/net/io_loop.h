#pragma once
// One thread that waits on sockets with poll() and runs their handlers, timers and posted work in
// turn. Held by shared_ptr: the thread keeps its own reference, so a link may be ended from one of
// its own handlers; the loop then finishes after that handler and runs nothing more.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace net {

class IoLoop : public std::enable_shared_from_this<IoLoop> {
public:
    using TimerId = uint64_t;
    using FdHandler = std::function<void(short revents)>;

    // Starts the thread (named `name`, cut to 15 characters).
    static std::shared_ptr<IoLoop> start(std::string name);
    ~IoLoop();
    IoLoop(const IoLoop&) = delete;
    IoLoop& operator=(const IoLoop&) = delete;

    // Runs fn on the loop thread, after what is already posted. Safe from any thread; dropped once
    // the loop is stopping.
    void post(std::function<void()> fn);

    // Loop thread only. Handlers and timers registered after stop() never run.
    TimerId after(double seconds, std::function<void()> fn);
    void cancel(TimerId id);
    void watch(int fd, short events, FdHandler handler);  // replaces an earlier watch of fd
    void setEvents(int fd, short events);
    void unwatch(int fd);

    // Ends the loop. From another thread: waits until the thread has finished, so no handler runs
    // after it returns. From the loop thread: nothing more runs after the current handler.
    void stop();
    // True once stop() was called: handlers check it before each callback they make.
    bool stopping() const { return stopping_.load(); }
    bool isCurrent() const { return std::this_thread::get_id() == threadId_.load(); }

    static double now();  // CLOCK_MONOTONIC seconds

private:
    IoLoop();
    void run();
    void wake();
    int nextWaitMs() const;
    void runDueTimers();
    void runPosted();

    struct Watch {
        short events;
        std::shared_ptr<FdHandler> handler;
    };
    struct Timer {
        TimerId id;
        std::function<void()> fn;
    };

    int wakeFd_ = -1;
    std::thread thread_;
    std::atomic<std::thread::id> threadId_{};
    std::atomic<bool> stopping_{false};
    std::mutex postedMutex_;
    std::vector<std::function<void()>> posted_;
    // Loop thread only:
    std::map<int, Watch> watches_;
    std::multimap<double, Timer> timers_;
    TimerId nextTimer_ = 1;
};

}  // namespace net
