/*
 * A main queue driven by hand: its clock moves only through advance() and advanceIfNothingDue(),
 * and due functions run inside advance(), on the calling thread. Entries sit unsorted under the
 * mutex; popDue picks the next by due time, then by order of posting. The mutex is free while a
 * function runs, so it may post more work.
 */
#include "platform/dispatch/manual_main_queue.h"

#include <algorithm>
#include <cmath>

namespace dispatch {

ManualMainQueue::ManualMainQueue(double startTime) : now_(startTime), owner_(std::this_thread::get_id()) {}

void ManualMainQueue::post(std::function<void()> fn) {
    std::lock_guard lock(mutex_);
    entries_.push_back({now_, nextOrder_++, std::move(fn), {}});
}

Cancel ManualMainQueue::postAfter(double seconds, std::function<void()> fn) {
    Cancel cancel = Cancel::make();
    std::lock_guard lock(mutex_);
    // Negative, NaN and infinite delays count as 0, so the entry is due at once.
    const double delay = std::isfinite(seconds) && seconds > 0 ? seconds : 0;
    entries_.push_back({now_ + delay, nextOrder_++, std::move(fn), cancel});
    return cancel;
}

double ManualMainQueue::now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

bool ManualMainQueue::isCurrent() const { return std::this_thread::get_id() == owner_; }

bool ManualMainQueue::popDue(double limit, Entry& out) {
    std::lock_guard lock(mutex_);
    auto best = entries_.end();
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->due > limit) continue;
        if (best == entries_.end() || it->due < best->due || (it->due == best->due && it->order < best->order))
            best = it;
    }
    if (best == entries_.end()) return false;
    out = std::move(*best);
    entries_.erase(best);
    // The clock steps to the entry's own due time, so a delay posted by its function counts from
    // there.
    now_ = std::max(now_, out.due);
    return true;
}

int ManualMainQueue::runDue() { return advance(0); }

int ManualMainQueue::advance(double seconds) {
    double limit;
    {
        std::lock_guard lock(mutex_);
        // Fixed before the loop: work the functions post still runs in this call if due by then.
        // From time 0, repeat(1, fn) and advance(3) give runs at 1, 2 and 3.
        limit = now_ + std::max(0.0, seconds);
    }
    int ran = 0;
    Entry entry;
    while (popDue(limit, entry)) {
        if (entry.cancel.cancelled()) continue;
        entry.fn();
        ++ran;
    }
    std::lock_guard lock(mutex_);
    now_ = std::max(now_, limit);
    return ran;
}

size_t ManualMainQueue::pending() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

bool ManualMainQueue::advanceIfNothingDue(double time) {
    // Check and move share one lock, so nothing can be posted in between.
    std::lock_guard lock(mutex_);
    for (const Entry& e : entries_)
        if (e.due <= time) return false;
    now_ = std::max(now_, time);
    return true;
}

}  // namespace dispatch
