/*
 * Keeps the pointer to the program's main queue and builds repeating calls from single postAfter
 * calls. One Cancel is shared by the whole chain of runs: after a cancel, the run already queued
 * does nothing and posts no successor.
 */
#include "platform/dispatch/main_queue.h"

#include <atomic>
#include <cstdlib>
#include <memory>

#include "platform/core/log.h"

namespace dispatch {
namespace {

std::atomic<MainQueue*> installed{nullptr};

// The queue is held by reference, so it must outlive its queued runs. All runs share one fn
// object, so state kept in it carries over.
void scheduleNext(MainQueue& queue, double interval, std::shared_ptr<std::function<void()>> fn, Cancel cancel) {
    // The next run is scheduled before fn runs, so a cancel inside fn stops it too.
    queue.postAfter(interval, [&queue, interval, fn, cancel] {
        if (cancel.cancelled()) return;
        scheduleNext(queue, interval, fn, cancel);
        (*fn)();
    });
}

}  // namespace

Cancel MainQueue::repeat(double interval, std::function<void()> fn) {
    Cancel cancel = Cancel::make();
    scheduleNext(*this, interval, std::make_shared<std::function<void()>>(std::move(fn)), cancel);
    return cancel;
}

MainQueue& mainQueue() {
    MainQueue* q = installed.load();
    if (q == nullptr) {
        qlog::line("dispatch: no main queue installed");
        std::abort();
    }
    return *q;
}

void setMainQueue(MainQueue* queue) { installed.store(queue); }

}  // namespace dispatch
