#pragma once
// The rows of the help screens: full-width flat buttons in a scrolling column, like the cells of a
// table, each with its title and a disclosure mark.
#include <QString>

class QPushButton;
class QVBoxLayout;
class QWidget;

namespace help {

// A scrolling column on `screen` (filling it) whose layout the rows go into.
QVBoxLayout* addRowColumn(QWidget* screen, QWidget* header);
QPushButton* addRow(QVBoxLayout* column, const QString& title, int height);

}  // namespace help
