#pragma once
// The window of one alert: title, styled message (scrolled when long) and its action buttons in the
// order given (side by side for two, stacked otherwise).
#include <QDialog>

#include "platform/ui/alert.h"

class QPushButton;

namespace ui {

class AlertDialog final : public QDialog {
    Q_OBJECT
public:
    AlertDialog(const Alert& alert, QWidget* window);

    // The action buttons, in the alert's order.
    const std::vector<QPushButton*>& buttons() const { return buttons_; }

signals:
    // Emitted once, for the first action chosen.
    void chosen(int actionIndex);

public slots:
    // Escape and the window's close button choose the cancel action; without one they do nothing.
    void reject() override;

private:
    void choose(int index);

    std::vector<QPushButton*> buttons_;
    int cancelIndex_ = -1;
    bool answered_ = false;
};

}  // namespace ui
