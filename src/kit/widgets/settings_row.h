#pragma once
// One row of a settings table: its caption, the control, and an info button that opens the
// row's help (or room for one, so the controls of every row line up).
#include <QString>
#include <functional>

class QLabel;
class QWidget;

namespace kit {

struct SettingsRow {
    QWidget* row;
    QLabel* caption;
};

// `showInfo` empty: the row has no help.
SettingsRow settingsRow(const QString& caption, QWidget* control, std::function<void()> showInfo);

}  // namespace kit
