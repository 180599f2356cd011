#pragma once
// An alert presenter for tests: it keeps every alert presented and shows nothing. Like the real one,
// alerts are answered one at a time in the order presented, and an alert whose owner is destroyed
// first is dropped unanswered.
#include <QPointer>
#include <QWidget>
#include <QString>
#include <deque>

#include "platform/ui/alert.h"

namespace ui {

class RecordingAlertPresenter final : public AlertPresenter {
public:
    struct Record {
        QPointer<QWidget> owner;
        bool hadOwner = false;
        Alert alert;
        bool answered = false;
        QString chosen;  // the title of the action tapped
    };

    void present(QWidget* owner, Alert alert) override;

    // Every alert presented, oldest first.
    const std::deque<Record>& presented() const { return records_; }
    // The alert that would be on screen: the oldest unanswered one whose owner still exists.
    const Alert* showing() const;
    // Taps the action titled `title` of the showing alert and runs its handler. False, with a
    // log line, when nothing is showing or it has no such action.
    bool tap(const QString& title);
    // Alerts not yet answered whose owners still exist, the showing one included.
    int unanswered() const;

private:
    int showingIndex() const;  // -1: none

    std::deque<Record> records_;
};

}  // namespace ui
