#pragma once
// The modal window a presented sheet lives in: it covers its owner's window, and Escape closes it
// the way the owner would.
#include <QDialog>

namespace ui {

class Screen;

class SheetWindow final : public QDialog {
    Q_OBJECT
public:
    SheetWindow(Screen* owner, Screen* sheet);

public slots:
    void reject() override;

private:
    Screen* owner_;  // the window is the owner's child, so the owner outlives it
};

}  // namespace ui
