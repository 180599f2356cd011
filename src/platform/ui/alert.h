#pragma once
// Alerts: a title, an optional styled message and ordered actions. A window shows one alert at a
// time; the others wait their turn in the order they were presented.
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "platform/ui/styled_text.h"

class QWidget;

namespace ui {

enum class ActionStyle {
    standard,     // the platform's default action
    cancel,       // also chosen by the Escape key (else Escape chooses an action that only closes)
    destructive,  // shown in red
};

struct AlertAction {
    QString title;
    ActionStyle style = ActionStyle::standard;
    std::function<void()> handler;  // may be empty; runs once, after the alert has closed
};

struct Alert {
    QString title;
    std::optional<StyledText> message;
    std::vector<AlertAction> actions;
};

class AlertPresenter {
public:
    virtual ~AlertPresenter() = default;

    // Shows the alert over owner's window once the alerts presented there before it are answered.
    // An alert whose owner is destroyed first closes (or never shows) without running a handler.
    // A null owner shows it over the main window. Main thread only.
    virtual void present(QWidget* owner, Alert alert) = 0;
};

// The program's presenter. Until one is installed, a QtAlertPresenter made on first use.
AlertPresenter& alerts();
void setAlertPresenter(AlertPresenter* presenter);

}  // namespace ui
