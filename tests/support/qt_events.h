#pragma once
// For tests on the Qt event loop: objects given to deleteLater() are gone when this returns.
#include <QCoreApplication>
#include <QEvent>
#include <chrono>

namespace testenv {

inline void deleteLaterNow() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Runs the event loop, and what was given to deleteLater(), until `done` holds; false once `seconds`
// have passed. The time is a guard only: it ends a failing wait.
template <typename Pred>
bool processEventsUntil(Pred done, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        deleteLaterNow();
    }
    return true;
}

}  // namespace testenv
