#pragma once
// Alerts as modal dialogs over their owner's window, one at a time per window, the rest queued.
#include <QPointer>
#include <QWidget>
#include <deque>
#include <memory>
#include <vector>

#include "platform/ui/alert.h"

class QObject;

namespace ui {

class AlertDialog;

class QtAlertPresenter final : public AlertPresenter {
public:
    QtAlertPresenter();
    ~QtAlertPresenter() override;
    QtAlertPresenter(const QtAlertPresenter&) = delete;
    QtAlertPresenter& operator=(const QtAlertPresenter&) = delete;

    void present(QWidget* owner, Alert alert) override;

    // The alert shown over `window` now, or null.
    AlertDialog* shownAlert(const QWidget* window) const;
    // How many alerts wait behind the shown one over `window`.
    int waiting(const QWidget* window) const;

private:
    struct Entry {
        QPointer<QWidget> owner;
        const QObject* ownerId = nullptr;  // compared only, never used: null for an alert without owner
        Alert alert;
        bool gone() const { return ownerId != nullptr && owner.isNull(); }
    };
    struct WindowQueue {
        const QWidget* id = nullptr;  // the window's address, the queue's key; null: no window
        QPointer<QWidget> window;
        std::deque<Entry> waiting;
        std::unique_ptr<Entry> current;
        QPointer<AlertDialog> dialog;
        bool answering = false;  // a handler is running; what it presents waits its turn
    };

    WindowQueue* queueFor(const QWidget* id) const;
    void showNext(const QWidget* id);
    void answered(const QWidget* id, AlertDialog* dialog, int actionIndex);
    void ownerGone(const QObject* owner);
    void windowGone(const QWidget* id);

    std::vector<std::unique_ptr<WindowQueue>> queues_;
    QObject* context_;  // connections to owners and dialogs end with the presenter
};

}  // namespace ui
