/*
 * Plain layout arithmetic for the custom controls: each function turns sizes, a tag, the idiom or
 * the screen width into a frame, a colour or insets, and keeps no state, so calls can come in any
 * order. The settings row and the speed button compare the screen with the same 568-point base
 * width. The menu buttons look at the idiom first, and at a width under 500 only when it is not a
 * pad.
 */
#include "kit/widgets/widget_geometry.h"

#include <algorithm>

namespace kit {
namespace {

constexpr float kBaseWidth = 568.0f;

}  // namespace

QRectF setupCellFrame(const QRectF& requested, double screenWidth) {
    // The max holds the margin at 0 up to 568 points. At 868 it is 300 / 3 = 100, which leaves a
    // row 668 wide; the requested x and width are not used.
    const float margin = std::max(0.0f, (static_cast<float>(screenWidth) - kBaseWidth) / 3.0f);
    return QRectF(margin, requested.y(), screenWidth - 2.0 * margin, requested.height());
}

QRectF thickSliderTrack(const QRectF& bounds, int tag) {
    const double thickness = tag <= 0 ? 2 : 3;
    const double width = tag <= 0 ? bounds.width() : bounds.width() - 36;
    return QRectF(bounds.x(), (bounds.height() - thickness) / 2, width, thickness);
}

QColor thickSliderMinimumColour(int tag) { return tag == 2 ? QColor(193, 57, 43) : QColor(36, 107, 154); }

SpeedButtonLayout speedButtonLayout(const QRectF& frame, double pointSize, double screenWidth) {
    const float ratio = static_cast<float>(screenWidth) / kBaseWidth;
    // At exactly 568 neither branch runs and the input passes through. At 852 the ratio is 1.5,
    // applied to x and width but not to y.
    SpeedButtonLayout out{frame, pointSize};
    if (screenWidth > kBaseWidth) {
        out.frame = QRectF(frame.x() * ratio, frame.y(), frame.width() * ratio, frame.height() + 20);
        out.pointSize = pointSize + 6;
    } else if (screenWidth < kBaseWidth) {
        out.frame = QRectF(frame.x() * ratio, frame.y(), frame.width() * ratio, frame.height());
        out.pointSize = pointSize - 1;
    }
    return out;
}

ButtonLook menuButtonLook(const QSizeF& size, ui::Idiom idiom, double screenWidth) {
    ButtonLook look;
    // Negative for buttons narrower than 600 points: a width of 480 gives 160 - 200 = -40.
    look.titleInsetLeft = static_cast<float>(size.width()) / 3.0f - 200.0f;
    if (idiom == ui::Idiom::pad) {
        look.lightFontSize = 48;
        look.imageInsetLeft = 180;
        look.titleInsetLeft = size.width() * 0.25 - 120;
    } else if (screenWidth < 500) {
        look.lightFontSize = 25;
    }
    return look;
}

QRectF menuButtonImageRect(const QSizeF& size, ui::Idiom idiom) {
    // A 400 by 80 button gives min(50, 40) = 40, so the image is 50 by 40 at y = 20, with x = 50,
    // or 60 on a pad.
    const float side = std::min(static_cast<float>(size.width()) * 0.125f, static_cast<float>(size.height()) * 0.5f);
    const double x = side * (idiom == ui::Idiom::pad ? 1.5 : 1.25);
    return QRectF(x, (size.height() - side) / 2, side * 1.25, side);
}

ButtonLook menuButtonOldLook(ui::Idiom idiom, double screenWidth, double leftSafeInset) {
    ButtonLook look;
    if (idiom == ui::Idiom::pad) {
        look.lightFontSize = 48;
        look.imageInsetLeft = 90;
        look.titleInsetLeft = 110;
    } else if (screenWidth < 500) {
        look.lightFontSize = 25;
        look.imageInsetLeft = 25;
        look.titleInsetLeft = 35;
    } else if (leftSafeInset > 0) {
        look.imageInsetLeft = 75;
        look.titleInsetLeft = 90;
    }
    return look;
}

QString menuButtonOldPadImage(const QString& title) {
    QString joined = title;
    joined.remove(QLatin1Char(' '));
    return joined + QStringLiteral("_icon_ipad.png");
}

}  // namespace kit
