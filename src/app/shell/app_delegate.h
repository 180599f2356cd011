#pragma once
// The program's answers to its life-cycle events: the screen stays awake while the program is
// active or coming to the foreground, and may sleep again when it resigns active or quits.
#include <QMainWindow>
#include <QObject>
#include <QPointer>
#include <optional>

namespace services {
class IdleInhibitor;
}

namespace app {

// What a change of application state asks of the idle timer: true = keep the screen awake,
// false = let it sleep, none = leave it.
std::optional<bool> idleTimerDisabledFor(Qt::ApplicationState previous, Qt::ApplicationState next);

class AppDelegate final : public QObject {
    Q_OBJECT
public:
    explicit AppDelegate(services::IdleInhibitor& idle, QObject* parent = nullptr);

    // The launch has finished: keep the screen awake.
    void didFinishLaunching();
    // The program is about to quit: let the screen sleep.
    void willTerminate();

    QPointer<QMainWindow> window;  // the program's window, once made

private:
    void stateChanged(Qt::ApplicationState state);

    services::IdleInhibitor& idle_;
    Qt::ApplicationState state_;
};

}  // namespace app
