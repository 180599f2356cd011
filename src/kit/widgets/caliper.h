#pragma once
// What the caliper screens share (finding the distance from an object of known size on a frame):
// their look, the caliper drawn with its shadow, the size field, the distance label and the info
// button.
#include <functional>

class QLabel;
class QLineEdit;
class QPainter;
class QToolButton;
class QWidget;

namespace kit {

// Black, white captions, and the mouse's gestures as the screen's tooltip.
void caliperScreenLook(QWidget* screen);
// The caliper centred at (x, y), `length` points between its jaws, turned by `angle` radians.
void drawCaliper(QPainter& painter, double x, double y, double length, double angle, bool pad);
// The object's size: `edited` runs when its editing ends; Return leaves the field.
QLineEdit* caliperSizeField(QWidget* screen, int width, std::function<void()> edited);
// The distance found, in large bold figures.
QLabel* caliperDistanceLabel(QWidget* screen);
QToolButton* infoButton(QWidget* screen, std::function<void()> show);

}  // namespace kit
