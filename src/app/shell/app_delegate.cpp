/*
 * Keeps the screen awake while the program is in use by following Qt's application states. A pure
 * function maps the old and new state to an order or to none; the delegate remembers the last
 * state and passes orders on to the inhibitor. Launch and quit set it directly.
 */
#include "app/shell/app_delegate.h"

#include <QGuiApplication>

#include "platform/services/idle_inhibitor.h"

namespace app {

std::optional<bool> idleTimerDisabledFor(Qt::ApplicationState previous, Qt::ApplicationState next) {
    const bool wasActive = previous == Qt::ApplicationActive;
    const bool wasAway = previous == Qt::ApplicationHidden || previous == Qt::ApplicationSuspended;
    // The sequence Active, Inactive, Suspended, Inactive, Active gives false, none, true, true.
    switch (next) {
    case Qt::ApplicationActive:
        return true;  // became active
    case Qt::ApplicationInactive:
        if (wasAway) return true;     // entering the foreground
        if (wasActive) return false;  // resigning active
        return std::nullopt;
    case Qt::ApplicationHidden:
    case Qt::ApplicationSuspended:
        if (wasActive) return false;  // resigned active on the way to the background
        return std::nullopt;          // entering the background changes nothing
    }
    return std::nullopt;
}

AppDelegate::AppDelegate(services::IdleInhibitor& idle, QObject* parent)
    : QObject(parent), idle_(idle), state_(QGuiApplication::applicationState()) {
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, &AppDelegate::stateChanged);
        connect(app, &QCoreApplication::aboutToQuit, this, &AppDelegate::willTerminate);
    }
}

void AppDelegate::didFinishLaunching() { idle_.setIdleTimerDisabled(true); }

void AppDelegate::willTerminate() { idle_.setIdleTimerDisabled(false); }

void AppDelegate::stateChanged(Qt::ApplicationState state) {
    const auto disabled = idleTimerDisabledFor(state_, state);
    // Kept even when there is no order, since the next change is judged against this state.
    state_ = state;
    if (disabled) idle_.setIdleTimerDisabled(*disabled);
}

}  // namespace app
