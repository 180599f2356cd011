/*
 * Gives results screens their dark look, their views and the layout of these. makeResultsPage only
 * creates the text, log and graph views; layoutResultsPage gives them their places. The shared
 * ipad_ is 0 or 1 and is multiplied into font sizes and spacings, so readIdiom has to run before
 * these are worked out, as it does on each resize that is handled.
 */
#include "kit/widgets/results_screen.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <algorithm>
#include <QTextEdit>

#include "kit/widgets/controller_kit.h"
#include "platform/store/app_paths.h"
#include "platform/ui/alert.h"
#include "platform/ui/main_window.h"

namespace kit {

namespace {

constexpr int kPageMargin = 16;
constexpr int kButtonRow = 40;

}  // namespace

ResultsScreen::ResultsScreen() {
    setWindowTitle(QStringLiteral("Results"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(28, 28, 30));
    p.setColor(QPalette::Base, QColor(28, 28, 30));
    p.setColor(QPalette::WindowText, Qt::white);
    p.setColor(QPalette::Text, Qt::white);
    // The empty views' hints ("No measurement yet") are read on the dark ground too.
    p.setColor(QPalette::PlaceholderText, QColor(174, 174, 178));
    setPalette(p);
}

void ResultsScreen::resizeEvent(QResizeEvent* event) {
    ui::Screen::resizeEvent(event);
    // Resize events can arrive before the screen is loaded or while it has no area; there is
    // nothing to lay out then.
    if (!isLoaded() || size().isEmpty()) return;
    resized(readIdiom());
}

QTextEdit* ResultsScreen::makeResultText() {
    auto* view = new QTextEdit(this);
    view->setReadOnly(true);
    view->setFrameShape(QFrame::NoFrame);
    return view;
}

ResultsScreen::Page ResultsScreen::makeResultsPage() {
    Page page{};
    page.text = makeResultText();
    page.log = new QPlainTextEdit(this);
    page.log->setReadOnly(true);
    page.log->setFrameShape(QFrame::NoFrame);
    page.graph = new QWidget(this);
    page.graph->setAutoFillBackground(true);
    QPalette gp = page.graph->palette();
    gp.setColor(QPalette::Window, QColor(44, 44, 48));
    page.graph->setPalette(gp);
    // A child of the graph, so its geometry is relative to the graph and it moves along with it.
    page.picture = new QLabel(page.graph);
    return page;
}

void ResultsScreen::layoutResultsPage(const Page& page, const std::vector<QPushButton*>& buttons, QPushButton* info) {
    const int m = kPageMargin;
    const int w = width(), h = height();
    // The largest square that leaves room for three margins and the button row, but at most half
    // the width: 1000 x 600 gives min(512, 500) = 500.
    const int side = std::max(0, std::min(h - 3 * m - kButtonRow, w / 2));
    page.graph->setGeometry(w - m - side, m, side, side);
    page.picture->setGeometry(0, 0, side, side);
    const int left = std::max(0, w - side - 3 * m);
    // At most eight lines of the result font plus 40: 136 pixels, or 184 with ipad_ 1. The log
    // takes the rest of the column, so that it ends level with the graph.
    const int textHeight = std::min(side / 2, 8 * (12 + 6 * ipad_) + 40);
    page.text->setGeometry(m, m, left, textHeight);
    page.log->setGeometry(m, 2 * m + textHeight, left, std::max(0, side - textHeight - m));
    const int count = std::max(1, static_cast<int>(buttons.size()));
    // The margins counted are the two outer ones, those between the buttons and the one before the
    // info button. Four buttons in a width of 500 get (500 - 96 - 40) / 4 = 91 each; 1000 would
    // give 216, held to 150. Counting at least one button avoids a division by zero.
    const int buttonWidth = std::clamp((w - (count + 2) * m - kButtonRow) / count, 0, 150);
    int x = m;
    const int y = h - m - kButtonRow;
    for (QPushButton* b : buttons) {
        b->setGeometry(x, y, buttonWidth, kButtonRow);
        x += buttonWidth + m;
    }
    info->setGeometry(w - m - kButtonRow, y, kButtonRow, kButtonRow);
}

void ResultsScreen::setResultText(QTextEdit* view, const QString& text, int tabStop) const {
    QTextDocument* doc = view->document();
    QFont font = view->font();
    font.setPixelSize(12 + 6 * ipad_);
    doc->setDefaultFont(font);
    // Replaces the whole content, so the paragraph and colour formats below have to be applied
    // after it, and again for each new text.
    view->setPlainText(text);
    QTextCursor cursor(doc);
    cursor.select(QTextCursor::Document);
    QTextBlockFormat block;
    block.setTabPositions({QTextOption::Tab(tabStop, QTextOption::LeftTab)});
    // This mode adds the given pixels between lines, 2 or 3, whatever the font's height.
    block.setLineHeight(2 + ipad_, QTextBlockFormat::LineDistanceHeight);
    block.setBottomMargin(5 + 3 * ipad_);
    cursor.mergeBlockFormat(block);
    QTextCharFormat chars;
    chars.setForeground(Qt::white);
    cursor.mergeCharFormat(chars);
}

void ResultsScreen::confirmClearLog(const QString& confirm, std::function<void()> clear) {
    // The log is cleared only through the confirming action; Cancel carries no handler.
    ui::Alert alert{QStringLiteral("Delete Log"),
                    ui::StyledText{QStringLiteral("All your saved log data will be deleted."), blackAlertTextStyle(), {}},
                    {{confirm, ui::ActionStyle::standard, std::move(clear)},
                     {QStringLiteral("Cancel"), ui::ActionStyle::standard, {}}}};
    ui::alerts().present(this, std::move(alert));
}

bool ResultsScreen::readIdiom() {
    const int ipad = ui::idiom() == ui::Idiom::pad ? 1 : 0;
    // Compared before ipad_ is overwritten, so the caller learns whether sizes that depend on it
    // are out of date.
    const bool changed = ipad != ipad_;
    ipad_ = ipad;
    return changed;
}

std::filesystem::path ResultsScreen::exportFolder() const {
    // A folder set on the screen takes precedence over the program's usual one.
    return exportFolder_ ? *exportFolder_ : store::AppPaths::exportsDir();
}

}  // namespace kit
