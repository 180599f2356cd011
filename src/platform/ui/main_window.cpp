/*
 * Hosts the navigator as central widget and keeps a global pointer to the window made last, from
 * which the free functions screenBounds() and idiom() answer. Both are computed from the window's
 * size at the time of the call, so a resize can change the idiom.
 */
#include "platform/ui/main_window.h"

#include <QKeyEvent>
#include <QPointer>

#include "platform/ui/navigator.h"

namespace ui {
namespace {

QPointer<MainWindow>& currentWindow() {
    static QPointer<MainWindow> window;
    return window;
}

}  // namespace

Idiom idiomFor(QSize bounds) {
    // 1280 x 800 is a pad, since 800 >= 768; 1280 x 720 is a phone.
    return std::min(bounds.width(), bounds.height()) >= 768 ? Idiom::pad : Idiom::phone;
}

MainWindow::MainWindow(SceneRegistry& registry, QWidget* parent)
    : QMainWindow(parent), navigator_(new Navigator(registry)) {
    setWindowTitle(QStringLiteral("Quorvex"));
    // The navigator was made without a parent; this hands its ownership to the window.
    setCentralWidget(navigator_);
    resize(defaultSize);
    currentWindow() = this;
}

MainWindow::~MainWindow() {
    // Cleared before the base classes tear down, so code running then does not get a
    // half-destroyed window. A newer window that has taken the place is left alone.
    if (currentWindow() == this) currentWindow() = nullptr;
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    if (!navigator_->handleKey(event)) QMainWindow::keyPressEvent(event);
}

MainWindow* MainWindow::current() { return currentWindow().data(); }

QSize screenBounds() {
    const MainWindow* window = MainWindow::current();
    return window != nullptr ? window->screenBounds() : MainWindow::defaultSize;
}

Idiom idiom() { return idiomFor(screenBounds()); }

}  // namespace ui
