/*
 * Keeps the screen awake by holding a cookie from the desktop's screen saver service on the
 * session bus. setIdleTimerDisabled notes the wish in `wanted`, then inhibit asks for a cookie
 * without blocking, or release gives it back. The reply handler compares the outcome with the wish
 * as it stands by then, through a State it shares with the inhibitor.
 */
#include "platform/services/idle_inhibitor.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include "platform/core/log.h"

namespace services {
namespace {

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kInterface = QStringLiteral("org.freedesktop.ScreenSaver");
constexpr int kCallTimeoutMs = 5000;

using State = ScreenSaverInhibitor::State;

// Only the first failure of a State is logged, however often the request is repeated.
void warnOnce(State& state, const std::string& why) {
    if (!state.warned) qlog::line("idle inhibit: " + why + "; the screen may sleep");
    state.warned = true;
}

void release(State& state) {
    if (!state.cookie) return;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("UnInhibit"));
    call << *state.cookie;
    // Cleared at once, so a second release sends nothing; the answer to the call is not waited
    // for.
    state.cookie.reset();
    state.bus.call(call, QDBus::NoBlock);
}

void inhibit(const std::shared_ptr<State>& state) {
    // One request at a time: on, off and on again during a pending call sends a single Inhibit,
    // and its cookie is kept.
    if (state->cookie || state->pending) return;
    if (!state->bus.isConnected()) return warnOnce(*state, "no session bus");
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Inhibit"));
    call << QStringLiteral("Quorvex") << QStringLiteral("Measuring with the camera");
    state->pending = true;
    // The watcher belongs to no one: its reply is handled even when the inhibitor is gone, so an
    // inhibition granted late is still given back.
    auto* watcher = new QDBusPendingCallWatcher(state->bus.asyncCall(call, kCallTimeoutMs));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [state](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        // Reset before the error check, so that a later call can try again after a failure.
        state->pending = false;
        QDBusPendingReply<uint32_t> reply = *w;
        if (reply.isError()) return warnOnce(*state, reply.error().message().toStdString());
        state->cookie = reply.value();
        if (!state->wanted) release(*state);  // let go was asked while the call was on its way
    });
}

}  // namespace

ScreenSaverInhibitor::ScreenSaverInhibitor(QDBusConnection bus) : state_(std::make_shared<State>(State{std::move(bus), false, false, false, std::nullopt})) {}

ScreenSaverInhibitor::~ScreenSaverInhibitor() {
    state_->wanted = false;
    release(*state_);
}

void ScreenSaverInhibitor::setIdleTimerDisabled(bool disabled) {
    state_->wanted = disabled;
    if (disabled)
        inhibit(state_);
    else
        release(*state_);
}

}  // namespace services
