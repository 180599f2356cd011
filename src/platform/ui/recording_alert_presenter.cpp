/*
 * Keeps presented alerts in a list that code answers in place of a user. The showing alert is
 * worked out at each call, not stored: it is the oldest record neither answered nor orphaned, so
 * answering one or destroying its owner brings up the next.
 */
#include "platform/ui/recording_alert_presenter.h"

#include "platform/core/log.h"

namespace ui {

void RecordingAlertPresenter::present(QWidget* owner, Alert alert) {
    Record r;
    r.owner = owner;
    // Tells an alert presented without an owner, which is never dropped, from one whose owner has
    // since been destroyed: the QPointer is null in both cases.
    r.hadOwner = owner != nullptr;
    r.alert = std::move(alert);
    records_.push_back(std::move(r));
}

int RecordingAlertPresenter::showingIndex() const {
    for (size_t i = 0; i < records_.size(); ++i)
        if (!records_[i].answered && !(records_[i].hadOwner && records_[i].owner.isNull())) return static_cast<int>(i);
    return -1;
}

const Alert* RecordingAlertPresenter::showing() const {
    const int i = showingIndex();
    return i >= 0 ? &records_[static_cast<size_t>(i)].alert : nullptr;
}

bool RecordingAlertPresenter::tap(const QString& title) {
    const int i = showingIndex();
    if (i < 0) {
        qlog::line("alerts: tap on \"" + title.toStdString() + "\" with no alert showing");
        return false;
    }
    Record* r = &records_[static_cast<size_t>(i)];
    for (const AlertAction& action : r->alert.actions) {
        if (action.title != title) continue;
        // Set before the handler runs, so that a handler asking what is showing already gets the
        // next alert.
        r->answered = true;
        r->chosen = title;
        // Copied: the handler may present alerts, which grows the record list.
        const std::function<void()> handler = action.handler;
        if (handler) handler();
        return true;
    }
    qlog::line("alerts: the alert \"" + r->alert.title.toStdString() + "\" has no action \"" +
               title.toStdString() + "\"");
    return false;
}

int RecordingAlertPresenter::unanswered() const {
    int n = 0;
    for (const Record& r : records_)
        if (!r.answered && !(r.hadOwner && r.owner.isNull())) ++n;
    return n;
}

}  // namespace ui
