#pragma once
// A settings table: a scrolled column of rows with section headings. One row: its caption, the
// control, and an info button that opens the row's help (or room for one, so the controls of
// every row line up).
#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

class QLabel;
class QSlider;
class QVBoxLayout;
class QWidget;

namespace kit {

struct SettingsRow {
    QWidget* row;
    QLabel* caption;
};

// `showInfo` empty: the row has no help.
SettingsRow settingsRow(const QString& caption, QWidget* control, std::function<void()> showInfo);

// A slider with its value shown at its right, in one box for a row.
struct ValueSlider {
    QWidget* box;
    QSlider* slider;
    QLabel* value;
};
ValueSlider valueSlider();

// The screen's scrolled column, filling it; rows and sections are added to the layout returned.
QVBoxLayout* settingsTable(QWidget* screen, int topMargin);
// Centres the table's rows on a wide screen as settings cells are (kit::setupCellFrame); the
// rows' width.
int centreSettingsTable(QVBoxLayout* table, int screenWidth);
// A section heading, in capitals.
void addSettingsSection(QVBoxLayout* table, const QString& title);

// The rows of a table that come and go with a control, each with its tag.
class TaggedRows {
public:
    void add(QWidget* row, int tag) { rows_.push_back({row, tag}); }
    // Each row takes the height `heightFor(tag)`; 0 hides it.
    void reload(const std::function<int(int tag)>& heightFor) const;
    // Whether a row with this tag shows within `screen`.
    bool isShown(int tag, const QWidget* screen) const;

private:
    struct Row {
        QPointer<QWidget> widget;
        int tag = 0;
    };
    std::vector<Row> rows_;
};

}  // namespace kit
