#pragma once
// Keeps the screen awake while the program is active, as the phone's idle timer switch does.
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace services {

class IdleInhibitor {
public:
    virtual ~IdleInhibitor() = default;
    // true: the screen stays on; false: it may dim and lock again.
    virtual void setIdleTimerDisabled(bool disabled) = 0;
};

// Asks the desktop's screen saver (org.freedesktop.ScreenSaver on the session bus) not to start.
// The calls are asynchronous, so a slow or missing service never holds up the main thread. Where
// there is no session bus or no such service it does nothing beyond one debug line. Main thread only.
class ScreenSaverInhibitor final : public IdleInhibitor {
public:
    explicit ScreenSaverInhibitor(QDBusConnection bus = QDBusConnection::sessionBus());
    ~ScreenSaverInhibitor() override;

    void setIdleTimerDisabled(bool disabled) override;
    // True while the screen saver holds our inhibition.
    bool inhibiting() const { return state_->cookie.has_value(); }

    // Shared with a reply on its way, which may arrive after this object is gone.
    struct State {
        QDBusConnection bus;
        bool wanted = false;   // what the program last asked for
        bool pending = false;  // an Inhibit call is on its way
        bool warned = false;
        std::optional<uint32_t> cookie;
    };

private:
    std::shared_ptr<State> state_;
};

// Keeps what it was asked (for tests).
class RecordingIdleInhibitor final : public IdleInhibitor {
public:
    void setIdleTimerDisabled(bool disabled) override { calls.push_back(disabled); }
    bool disabled() const { return !calls.empty() && calls.back(); }
    std::vector<bool> calls;
};

}  // namespace services
