#pragma once
// A settings table: a scrolled column of rows with section headings. One row: its caption, the
// control, and an info button that opens the row's help (or room for one, so the controls of
// every row line up).
#include <QString>
#include <functional>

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
// A section heading, in capitals.
void addSettingsSection(QVBoxLayout* table, const QString& title);

}  // namespace kit
