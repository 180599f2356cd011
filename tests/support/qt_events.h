#pragma once
// For tests on the Qt event loop: objects given to deleteLater() are gone when this returns.
#include <QCoreApplication>
#include <QEvent>

namespace testenv {

inline void deleteLaterNow() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

}  // namespace testenv
