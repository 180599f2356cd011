#pragma once
// The controls the distance tools share: bar buttons over the camera picture, the distance
// label, the unit control (m / ft), the length field and the semi-transparent bars.
#include <QString>
#include <functional>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QWidget;

namespace kit {
class controllerKit;
}
namespace ui {
class SegmentedControl;
}

namespace distance {

// Heights of the bars over the camera picture: the top bar and the bottom row of buttons.
inline constexpr int kTopBarHeight = 64, kButtonBarHeight = 64;

QPushButton* barButton(const QString& title, QWidget* parent);
QLabel* distanceLabel(QWidget* parent);
ui::SegmentedControl* unitControl(int unitIndex, QWidget* parent);
QLineEdit* lengthField(const QString& tip, QWidget* parent);
// A bar over the picture: dark, slightly transparent, white text.
QWidget* overlayBar(QWidget* parent);

// The top bar of the camera tools: Menu, a length to type with its caption and unit, and the
// distance in the middle; the caller adds what follows on the right.
struct LengthBar {
    QWidget* bar;
    QHBoxLayout* layout;
    QPushButton* menu;
    QLineEdit* length;
    ui::SegmentedControl* unit;
    QLabel* distance;
};
LengthBar lengthBar(const QString& caption, const QString& tip, int unitIndex, QWidget* parent);

// The bottom bar of the camera tools: "Zoom" and its slider on the left; the caller sets the
// slider's range and adds its buttons on the right.
struct ZoomBar {
    QWidget* bar;
    QHBoxLayout* layout;
    QSlider* slider;
};
ZoomBar zoomBar(QWidget* parent);

// A tool's length field: the text counts on Return (which also puts the field down) and when the
// field loses focus after an edit (Tab, a click elsewhere), so the distance shown always comes
// from the text shown. `enter` takes the text; see takeLength.
void onLengthEntered(QLineEdit* field, std::function<void()> enter);
// The length the field's text gives, stored under `key` at once. Feet and inches switch the unit
// (index and control) to feet and are rewritten; the edit counts as taken.
float takeLength(QLineEdit* field, ui::SegmentedControl* unitBar, int& unitIndex, const char* key);
// Shows a stored length in the field and answers what the shown text gives: the tool measures
// with the length the user sees (two decimals, or whole inches), not with digits hidden from them.
float showLength(QLineEdit* field, float stored, int unitIndex);

// SAVE, disabled until something is measured.
QPushButton* saveButton(QWidget* parent);

// True, after saying why, for a distance (in the unit) no mode can measure at: it is not saved.
bool refuseUnusable(kit::controllerKit& kit, double distance, int unitIndex);

}  // namespace distance
