#pragma once
// What the results screens of the modes share: the dark page titled "Results", the read-only
// result text, the idiom's size step and the folder exports are written to.
#include <filesystem>
#include <functional>
#include <vector>
#include <optional>

#include "platform/ui/screen.h"

class QResizeEvent;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QString;
class QTextEdit;

namespace kit {

class ResultsScreen : public ui::Screen {
public:
    ResultsScreen();

    // The folder the export goes to; the Quorvex folder in the documents folder unless set.
    void setExportFolder(std::filesystem::path dir) { exportFolder_ = std::move(dir); }

protected:
    // A desktop window is resized at will: once loaded, each new size reads the idiom again and
    // lays the page out anew through resized().
    void resizeEvent(QResizeEvent* event) final;
    virtual void resized(bool idiomChanged) = 0;

    // The result text's view: read-only, frameless, on the page's colours.
    QTextEdit* makeResultText();
    // The page's views: the result text, the log, and the graph's grey square with its picture.
    struct Page {
        QTextEdit* text;
        QPlainTextEdit* log;
        QWidget* graph;
        QLabel* picture;
    };
    Page makeResultsPage();
    // The graph a square on the right, the result text over the log on the left, the buttons in a
    // row below (up to 150 points each, narrowed together on a narrow window), `info` at the right.
    void layoutResultsPage(const Page& page, const std::vector<QPushButton*>& buttons, QPushButton* info);
    // Shows lines of label, tab, value in `view`, styled: white, the idiom's size and spacing, and
    // one tab stop at `tabStop` points so the values stand in one column.
    void setResultText(QTextEdit* view, const QString& text, int tabStop) const;
    // "Delete Log": asks, and on `confirm` (the action's title) runs `clear`.
    void confirmClearLog(const QString& confirm, std::function<void()> clear);
    // Reads the idiom again: ipad_ is 1 on a pad-sized window, else 0. True when it changed.
    bool readIdiom();
    std::filesystem::path exportFolder() const;

    int ipad_ = 0;

private:
    std::optional<std::filesystem::path> exportFolder_;
};

}  // namespace kit
