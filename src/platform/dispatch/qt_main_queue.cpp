/*
 * Delivers calls to the GUI thread through Qt's event loop, with a single QObject as the target of
 * queued calls and timers alike.
 */
#include "platform/dispatch/qt_main_queue.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <cmath>

#include "platform/dispatch/clock.h"

namespace dispatch {

QtMainQueue::QtMainQueue() : context_(new QObject) {}

QtMainQueue::~QtMainQueue() { delete context_; }

void QtMainQueue::post(std::function<void()> fn) {
    QMetaObject::invokeMethod(context_, std::move(fn), Qt::QueuedConnection);
}

Cancel QtMainQueue::postAfter(double seconds, std::function<void()> fn) {
    Cancel cancel = Cancel::make();
    // Rounding up keeps a call from running early: 0.0101 s becomes 11 ms. Zero, negative, NaN and
    // infinite delays become 0.
    const int ms = std::isfinite(seconds) && seconds > 0 ? static_cast<int>(std::ceil(seconds * 1000.0)) : 0;
    // QTimer must be started on the GUI thread; hop there first.
    post([this, ms, cancel, fn = std::move(fn)]() mutable {
        // The delay counts from when this hop runs, not from the postAfter() call.
        QTimer::singleShot(ms, context_, [cancel, fn = std::move(fn)] {
            // Checked as the timer fires, so a cancel made while it is running still stops fn.
            if (!cancel.cancelled()) fn();
        });
    });
    return cancel;
}

double QtMainQueue::now() const { return monotonicNow(); }

bool QtMainQueue::isCurrent() const { return QThread::currentThread() == context_->thread(); }

}  // namespace dispatch
