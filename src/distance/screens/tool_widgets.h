#pragma once
// The controls the distance tools share: bar buttons over the camera picture, the distance
// label, the unit control (m / ft), the length field and the semi-transparent bars.
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace ui {
class SegmentedControl;
}

namespace distance {

QPushButton* barButton(const QString& title, QWidget* parent);
QLabel* distanceLabel(QWidget* parent);
ui::SegmentedControl* unitControl(int unitIndex, QWidget* parent);
QLineEdit* lengthField(const QString& tip, QWidget* parent);
// A bar over the picture: dark, slightly transparent, white text.
QWidget* overlayBar(QWidget* parent);

}  // namespace distance
