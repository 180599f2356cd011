#include "platform/ui/screen.h"

#include "platform/core/log.h"
#include "platform/ui/navigator.h"
#include "platform/ui/sheet_window.h"

namespace ui {

Screen::Screen(QWidget* parent) : QWidget(parent) {}

Screen::~Screen() {
    // A sheet goes with its owner; its hooks do not run, as this screen is half gone already.
    delete sheetWindow_.data();
}

Navigator* Screen::navigator() const { return navigator_.data(); }

void Screen::loadIfNeeded() {
    if (loaded_) return;
    loaded_ = true;
    viewDidLoad();
}

Screen* Screen::performTransition(const std::string& identifier, std::any handover) {
    if (navigator_.isNull()) {
        qlog::line("navigator: transition \"" + identifier + "\" from a screen that is on no stack; ignored");
        return nullptr;
    }
    return navigator_->performTransition(identifier, this, std::move(handover));
}

Screen* Screen::showScene(const std::string& name) {
    if (navigator_.isNull()) {
        qlog::line("navigator: scene \"" + name + "\" asked for by a screen that is on no stack; ignored");
        return nullptr;
    }
    return navigator_->showScene(name, this);
}

void Screen::popSelf() {
    if (Navigator* nav = navigator_.data()) nav->popScreen(this);
}

void Screen::backAction() { popSelf(); }

void Screen::presentSheet(Screen* sheet) {
    if (sheet == nullptr) return;
    if (!presented_.isNull() || sheet == this) {
        qlog::line("navigator: a screen presents one sheet at a time; the new sheet is dropped");
        sheet->deleteLater();
        return;
    }
    closeSheetWindow();  // left over when a sheet was deleted by hand
    auto* window = new SheetWindow(this, sheet);
    presented_ = sheet;
    sheet->presenting_ = this;
    sheetWindow_ = window;
    sheet->loadIfNeeded();
    sheet->viewWillAppear();
    window->open();
    sheet->viewDidAppear();
}

void Screen::dismissSheet(std::function<void()> done) {
    // Taken first, so that a hook asking again finds nothing to close and a sheet presented by a
    // hook is not the one closed here.
    QPointer<Screen> sheet = presented_;
    QPointer<SheetWindow> window = sheetWindow_;
    presented_ = nullptr;
    sheetWindow_ = nullptr;
    if (!sheet.isNull()) {
        sheet->dismissSheet();
        if (!sheet.isNull()) sheet->viewWillDisappear();
        if (!window.isNull()) window->hide();
        if (!sheet.isNull()) sheet->viewDidDisappear();
        if (!sheet.isNull()) sheet->presenting_ = nullptr;
    }
    if (!window.isNull()) {
        window->hide();
        window->deleteLater();
    }
    if (done) done();
}

void Screen::closeSheetWindow() {
    if (SheetWindow* window = sheetWindow_.data()) {
        sheetWindow_ = nullptr;
        window->hide();
        window->deleteLater();
    }
}

}  // namespace ui
