#pragma once
// The window of one alert: title, styled message (scrolled when long) and its action buttons in the
// order given (side by side for two, stacked otherwise). While it shows, the window under it takes
// no input but can still be closed. Keys: Enter presses the focused button,
// which at first is the default one (the first of standard style); Escape chooses what the cancel
// button would.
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
    // Escape and the window's close button choose the cancel action: the one of cancel style, else
    // one that only closes the alert (it has no handler); without either they do nothing.
    void reject() override;

    int defaultIndex() const { return defaultIndex_; }
    int cancelIndex() const { return cancelIndex_; }

private:
    void choose(int index);

    std::vector<QPushButton*> buttons_;
    int cancelIndex_ = -1;
    int defaultIndex_ = -1;
    bool answered_ = false;
};

}  // namespace ui
