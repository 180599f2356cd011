#pragma once
// Where the custom controls put themselves, from the screen's width (points) and idiom. Kept
// apart from the widgets so the rules can be checked without drawing anything.
#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <optional>

#include "platform/ui/main_window.h"

namespace kit {

// A settings row on a wide screen is centred, with a third of the width beyond 568 points on
// each side; up to 568 points it fills the width.
QRectF setupCellFrame(const QRectF& requested, double screenWidth);

// The slider's track: 2 points thick across the whole width for tag <= 0; 3 points thick and 36
// points short of the width otherwise. Left of the thumb it is blue, or red for tag 2.
QRectF thickSliderTrack(const QRectF& bounds, int tag);
QColor thickSliderMinimumColour(int tag);

// A button laid out for a 568-point screen, scaled to this one: wider screens widen it, add 20
// points of height and 6 points of font; narrower ones narrow it and take 1 point of font.
struct SpeedButtonLayout {
    QRectF frame;
    double pointSize = 0;
};
SpeedButtonLayout speedButtonLayout(const QRectF& frame, double pointSize, double screenWidth);

struct ButtonLook {
    double titleInsetLeft = 0;
    std::optional<double> imageInsetLeft;
    std::optional<double> lightFontSize;  // the system font in light weight at this size
};

// The main menu's buttons.
ButtonLook menuButtonLook(const QSizeF& size, ui::Idiom idiom, double screenWidth);
QRectF menuButtonImageRect(const QSizeF& size, ui::Idiom idiom);

// The older main-menu button; `leftSafeInset` is the window's left safe-area inset.
ButtonLook menuButtonOldLook(ui::Idiom idiom, double screenWidth, double leftSafeInset);
// The image resource of an older menu button on a pad: the title without spaces + "_icon_ipad.png".
QString menuButtonOldPadImage(const QString& title);

}  // namespace kit
