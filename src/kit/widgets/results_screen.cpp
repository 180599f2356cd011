#include "kit/widgets/results_screen.h"

#include <QTextCursor>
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

void ResultsScreen::setResultText(QTextEdit* view, const QString& text, int tabStop) const {
    QTextDocument* doc = view->document();
    QFont font = view->font();
    font.setPixelSize(12 + 6 * ipad_);
    doc->setDefaultFont(font);
    view->setPlainText(text);
    QTextCursor cursor(doc);
    cursor.select(QTextCursor::Document);
    QTextBlockFormat block;
    block.setTabPositions({QTextOption::Tab(tabStop, QTextOption::LeftTab)});
    block.setLineHeight(2 + ipad_, QTextBlockFormat::LineDistanceHeight);
    block.setBottomMargin(5 + 3 * ipad_);
    cursor.mergeBlockFormat(block);
    QTextCharFormat chars;
    chars.setForeground(Qt::white);
    cursor.mergeCharFormat(chars);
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
