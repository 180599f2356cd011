/*
 * Runs a poll() loop on one thread. Each pass rebuilds the poll list from watches_, sleeps until a
 * socket, a timer or a wake-up is due, then runs socket handlers, due timers and posted work in
 * that order. Other threads reach the loop through post() and stop(), which write to an eventfd to
 * end the sleep; the watches and timers have no lock and belong to the loop thread.
 */
#include "platform/net/io_loop.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "platform/core/log.h"

namespace net {

double IoLoop::now() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

IoLoop::IoLoop() : wakeFd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

IoLoop::~IoLoop() {
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

std::shared_ptr<IoLoop> IoLoop::start(std::string name) {
    std::shared_ptr<IoLoop> loop(new IoLoop());
    // Linux limits thread names to 15 characters plus the terminator and rejects longer ones
    // outright.
    if (name.size() > 15) name.resize(15);
    // `self` keeps the loop alive until run() returns, even if every outside reference is dropped
    // by one of its handlers.
    loop->thread_ = std::thread([self = loop, name] {
        ::pthread_setname_np(::pthread_self(), name.c_str());
        self->run();
    });
    loop->threadId_.store(loop->thread_.get_id());
    return loop;
}

void IoLoop::post(std::function<void()> fn) {
    if (stopping_.load()) return;
    {
        std::lock_guard lock(postedMutex_);
        posted_.push_back(std::move(fn));
    }
    wake();
}

void IoLoop::wake() {
    const uint64_t one = 1;
    // Wake-ups add up in the eventfd's counter, so several before the next pass cost one read. A
    // full counter refuses the write, but then the descriptor is readable already.
    [[maybe_unused]] const auto n = ::write(wakeFd_, &one, sizeof one);
}

IoLoop::TimerId IoLoop::after(double seconds, std::function<void()> fn) {
    const TimerId id = nextTimer_++;
    if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
    // Keyed by deadline, so the first entry is the next one due; timers with equal deadlines keep
    // the order in which they were added.
    timers_.emplace(now() + seconds, Timer{id, std::move(fn)});
    return id;
}

void IoLoop::cancel(TimerId id) {
    for (auto it = timers_.begin(); it != timers_.end(); ++it)
        if (it->second.id == id) {
            timers_.erase(it);
            return;
        }
}

void IoLoop::watch(int fd, short events, FdHandler handler) {
    // A fresh shared pointer gives each registration its own identity, by which run() tells a
    // replaced watch from the one it polled for.
    watches_[fd] = Watch{events, std::make_shared<FdHandler>(std::move(handler))};
}

void IoLoop::setEvents(int fd, short events) {
    if (auto it = watches_.find(fd); it != watches_.end()) it->second.events = events;
}

void IoLoop::unwatch(int fd) { watches_.erase(fd); }

void IoLoop::stop() {
    stopping_.store(true);
    wake();
    // A thread can't join itself, so it is detached here and ends once the current handler returns
    // to run().
    if (isCurrent()) {
        if (thread_.joinable()) thread_.detach();
        return;
    }
    if (thread_.joinable()) thread_.join();
}

int IoLoop::nextWaitMs() const {
    {
        std::lock_guard lock(const_cast<std::mutex&>(postedMutex_));
        if (!posted_.empty()) return 0;
    }
    // With no timers poll() waits without limit, until a descriptor or wake() ends it.
    if (timers_.empty()) return -1;
    const double wait = timers_.begin()->first - now();
    if (wait <= 0) return 0;
    // Rounds up: 0.4 ms left becomes 1, where rounding down would make poll() return at once, over
    // and over, until the timer is due.
    return static_cast<int>(std::ceil(wait * 1000.0));
}

void IoLoop::runDueTimers() {
    const double t = now();
    while (!stopping_.load() && !timers_.empty() && timers_.begin()->first <= t) {
        // Taken out of the map before it runs, because the callback may add or cancel timers
        // itself.
        auto fn = std::move(timers_.begin()->second.fn);
        timers_.erase(timers_.begin());
        fn();
    }
}

void IoLoop::runPosted() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(postedMutex_);
        // The batch runs without the lock, so a posted function can call post(); what it adds
        // waits for the next pass.
        batch.swap(posted_);
    }
    for (auto& fn : batch) {
        if (stopping_.load()) break;
        fn();
    }
}

void IoLoop::run() {
    std::vector<pollfd> fds;
    std::vector<std::shared_ptr<FdHandler>> handlers;
    while (!stopping_.load()) {
        fds.clear();
        handlers.clear();
        fds.push_back(pollfd{wakeFd_, POLLIN, 0});
        handlers.push_back(nullptr);
        for (const auto& [fd, w] : watches_) {
            fds.push_back(pollfd{fd, w.events, 0});
            // Shares ownership of the handler, so one that unwatches its own descriptor isn't
            // destroyed while it runs. The index matches `fds`, with an empty entry for the wake
            // descriptor.
            handlers.push_back(w.handler);
        }
        const int n = ::poll(fds.data(), fds.size(), nextWaitMs());
        if (n < 0 && errno != EINTR) {
            qlog::line(std::string("network loop: poll failed: ") + std::strerror(errno));
            break;
        }
        if (fds[0].revents != 0) {
            uint64_t count = 0;
            // Resets the counter to zero; otherwise the descriptor would stay readable and poll()
            // would never sleep.
            [[maybe_unused]] const auto r = ::read(wakeFd_, &count, sizeof count);
        }
        for (size_t i = 1; i < fds.size() && !stopping_.load(); ++i) {
            if (fds[i].revents == 0) continue;
            // A handler may have removed or replaced this watch while the batch ran.
            const auto it = watches_.find(fds[i].fd);
            if (it == watches_.end() || it->second.handler != handlers[i]) continue;
            (*handlers[i])(fds[i].revents);
        }
        runDueTimers();
        runPosted();
    }
    // Handlers and timers may hold their owners; let them go on this thread.
    watches_.clear();
    timers_.clear();
    std::lock_guard lock(postedMutex_);
    posted_.clear();
}

}  // namespace net
