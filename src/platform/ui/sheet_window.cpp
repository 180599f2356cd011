#include "platform/ui/sheet_window.h"

#include <QVBoxLayout>

#include "platform/ui/screen.h"

namespace ui {

SheetWindow::SheetWindow(Screen* owner, Screen* sheet) : QDialog(owner), owner_(owner) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowModality(Qt::WindowModal);
    setWindowTitle(sheet->windowTitle());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(sheet);
    // A page sheet takes the whole of the owner's window; screens lay sheets out from its bounds.
    const QWidget* over = owner->window();
    resize(over->size());
    move(over->geometry().topLeft());
}

void SheetWindow::reject() { owner_->dismissSheet(); }

}  // namespace ui
