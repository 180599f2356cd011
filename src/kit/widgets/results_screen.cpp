#include "kit/widgets/results_screen.h"

#include <QTextEdit>

#include "platform/store/app_paths.h"
#include "platform/ui/main_window.h"

namespace kit {

ResultsScreen::ResultsScreen() {
    setWindowTitle(QStringLiteral("Results"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(28, 28, 30));
    p.setColor(QPalette::Base, QColor(28, 28, 30));
    p.setColor(QPalette::WindowText, Qt::white);
    p.setColor(QPalette::Text, Qt::white);
    setPalette(p);
}

void ResultsScreen::resizeEvent(QResizeEvent* event) {
    ui::Screen::resizeEvent(event);
    if (!isLoaded() || size().isEmpty()) return;
    resized(readIdiom());
}

QTextEdit* ResultsScreen::makeResultText() {
    auto* view = new QTextEdit(this);
    view->setReadOnly(true);
    view->setFrameShape(QFrame::NoFrame);
    return view;
}

bool ResultsScreen::readIdiom() {
    const int ipad = ui::idiom() == ui::Idiom::pad ? 1 : 0;
    const bool changed = ipad != ipad_;
    ipad_ = ipad;
    return changed;
}

std::filesystem::path ResultsScreen::exportFolder() const {
    return exportFolder_ ? *exportFolder_ : store::AppPaths::exportsDir();
}

}  // namespace kit
