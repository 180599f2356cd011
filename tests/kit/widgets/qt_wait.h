#pragma once
// Runs the Qt event loop (where the main queue and the HTTP completions run) until `done`, bounded
// in real time: the servers these tests talk to are real sockets.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <functional>

namespace kittest {

// The bound only ends a failing wait: wide enough for a heavily loaded machine.
inline bool processUntil(const std::function<bool()>& done, int limitMs = 60000) {
    QDeadlineTimer deadline(limitMs);
    while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

}  // namespace kittest
