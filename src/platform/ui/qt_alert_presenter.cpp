/*
 * Shows alerts one at a time per window, each window having its own queue. present files an alert
 * under its window and showNext opens the next one whose owner still exists; answered closes the
 * dialog, runs the chosen handler and then moves on. Owners and windows that are destroyed report
 * through their destroyed signal, which removes what belonged to them.
 */
#include "platform/ui/qt_alert_presenter.h"

#include <QApplication>
#include <QThread>
#include <QWidget>

#include "platform/core/log.h"
#include "platform/ui/alert_dialog.h"
#include "platform/ui/main_window.h"

namespace ui {
namespace {

// May return null when there is no window at all; such alerts share one queue whose id is null.
QWidget* windowFor(QWidget* owner) {
    if (owner != nullptr) return owner->window();
    if (QWidget* main = MainWindow::current()) return main;
    return QApplication::activeWindow();
}

}  // namespace

QtAlertPresenter::QtAlertPresenter() : context_(new QObject) {}

QtAlertPresenter::~QtAlertPresenter() {
    // Deleted first: this breaks the connections whose lambdas capture this, so nothing calls back
    // while the dialogs are deleted.
    delete context_;
    for (auto& q : queues_) delete q->dialog.data();
}

void QtAlertPresenter::present(QWidget* owner, Alert alert) {
    if (QThread::currentThread() != context_->thread()) {
        qlog::line("alerts: \"" + alert.title.toStdString() + "\" presented off the main thread; not shown");
        return;
    }
    QWidget* window = windowFor(owner);
    WindowQueue* q = queueFor(window);
    if (q == nullptr) {
        queues_.push_back(std::make_unique<WindowQueue>());
        q = queues_.back().get();
        // The plain address serves as a key that still matches in windowGone, when the window is
        // already being destroyed.
        q->id = window;
        q->window = window;
        if (window != nullptr)
            QObject::connect(window, &QObject::destroyed, context_, [this, window] { windowGone(window); });
    }
    Entry entry;
    entry.owner = owner;
    entry.ownerId = owner;
    entry.alert = std::move(alert);
    // Connected for each alert, so ownerGone may run several times for one owner; the later runs
    // find nothing left to remove.
    if (owner != nullptr)
        QObject::connect(owner, &QObject::destroyed, context_, [this, owner] { ownerGone(owner); });
    q->waiting.push_back(std::move(entry));
    // An alert presented from inside a handler waits here, and answered shows it once the handler
    // returns.
    if (q->dialog.isNull() && !q->answering) showNext(window);
}

AlertDialog* QtAlertPresenter::shownAlert(const QWidget* window) const {
    const WindowQueue* q = queueFor(window);
    return q != nullptr ? q->dialog.data() : nullptr;
}

int QtAlertPresenter::waiting(const QWidget* window) const {
    const WindowQueue* q = queueFor(window);
    return q != nullptr ? static_cast<int>(q->waiting.size()) : 0;
}

QtAlertPresenter::WindowQueue* QtAlertPresenter::queueFor(const QWidget* id) const {
    for (const auto& q : queues_)
        if (q->id == id) return q.get();
    return nullptr;
}

void QtAlertPresenter::showNext(const QWidget* id) {
    WindowQueue* q = queueFor(id);
    if (q == nullptr) return;
    q->current.reset();
    while (!q->waiting.empty()) {
        auto entry = std::make_unique<Entry>(std::move(q->waiting.front()));
        q->waiting.pop_front();
        // An alert whose owner has gone is dropped unseen and the next one is tried.
        if (entry->gone()) continue;
        auto* dialog = new AlertDialog(entry->alert, q->window.data());
        q->current = std::move(entry);
        q->dialog = dialog;
        QObject::connect(dialog, &AlertDialog::chosen, context_,
                         [this, id, dialog](int index) { answered(id, dialog, index); });
        dialog->show();  // open() would make it window-modal
        return;
    }
}

void QtAlertPresenter::answered(const QWidget* id, AlertDialog* dialog, int actionIndex) {
    WindowQueue* q = queueFor(id);
    // Ignores a second choice from the same dialog, or one from a dialog that has been replaced.
    if (q == nullptr || q->dialog != dialog || !q->current) return;
    std::function<void()> handler;
    const auto& actions = q->current->alert.actions;
    // Copied out because resetting current destroys the actions. An index outside the list, such
    // as -1, or 2 with two actions, closes the alert without running anything.
    if (actionIndex >= 0 && actionIndex < static_cast<int>(actions.size())) handler = actions[actionIndex].handler;
    q->current.reset();
    q->dialog = nullptr;
    dialog->hide();
    dialog->deleteLater();

    // Keeps present and ownerGone from opening another dialog while the handler runs.
    q->answering = true;
    if (handler) handler();
    q = queueFor(id);  // the handler may have closed the window
    if (q == nullptr) return;
    q->answering = false;
    if (q->dialog.isNull()) showNext(id);
}

void QtAlertPresenter::ownerGone(const QObject* owner) {
    for (size_t i = 0; i < queues_.size(); ++i) {
        WindowQueue* q = queues_[i].get();
        std::erase_if(q->waiting, [owner](const Entry& e) { return e.ownerId == owner || e.gone(); });
        // The shown alert belonged to the owner, so its dialog closes without running a handler.
        // During a handler the next alert is left for answered to show.
        if (q->current && (q->current->ownerId == owner || q->current->gone())) {
            if (AlertDialog* dialog = q->dialog.data()) {
                q->dialog = nullptr;
                dialog->hide();
                dialog->deleteLater();
            }
            q->current.reset();
            if (!q->answering) showNext(q->id);
        }
    }
}

void QtAlertPresenter::windowGone(const QWidget* id) {
    // The window's dialogs went with it; what waited there has nowhere to show.
    std::erase_if(queues_, [id](const auto& q) { return q->id == id; });
}

}  // namespace ui
