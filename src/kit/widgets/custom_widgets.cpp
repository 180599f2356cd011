/*
 * Places and paints the kit's own controls. The size, inset and colour rules come from
 * widget_geometry.h; the code here feeds them the widget's size, tag, idiom or the main window's
 * width, then sets geometry or paints with the answer. Both menu buttons paint in the same order:
 * panel, focus ring, image, title. The overlay button leaves its drawing to a style sheet instead,
 * and styleStartButton adds to whatever sheet the button already has.
 */
#include "kit/widgets/custom_widgets.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <QStyleOptionSlider>
#include <QStylePainter>

#include "kit/widgets/widget_geometry.h"
#include "platform/ui/main_window.h"

namespace kit {
namespace {

// The size is 4 x 4 in logical units: at scale 2 the image has 8 x 8 pixels, and the matching
// pixel ratio makes it count as 4 x 4 again. The ratio must equal the one multiplied in, or the
// image's logical size changes.
QImage filled(const QColor& colour, double scale, bool opaque) {
    QImage image(QSize(4, 4) * scale, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(colour);
    return image;
}

QFont lightFont(const QFont& base, double size) {
    QFont f = base;
    f.setPointSizeF(size);
    f.setWeight(QFont::Light);
    return f;
}

// The button's panel as the style draws it, without its label.
void drawPanel(QStylePainter& painter, QPushButton* button) {
    QStyleOptionButton option;
    option.initFrom(button);
    option.features = button->isFlat() ? QStyleOptionButton::Flat : QStyleOptionButton::None;
    // initFrom knows nothing of a button being held down, so without this the panel would not look
    // pressed.
    if (button->isDown()) option.state |= QStyle::State_Sunken;
    painter.drawControl(QStyle::CE_PushButtonBevel, option);
}

// The keyboard's place: a ring inside the panel in the highlight colour.
void drawFocus(QPainter& painter, QPushButton* button) {
    if (!button->hasFocus()) return;
    // The pen, brush and antialiasing set here must not reach the image and title, which are
    // painted afterwards with the same painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(button->palette().color(QPalette::Highlight), 3));
    painter.setBrush(Qt::NoBrush);
    // The 3-wide pen straddles the rectangle's edge, so the ring covers 1.5 to 4.5 pixels inside
    // the button and is not clipped.
    painter.drawRoundedRect(QRectF(button->rect()).adjusted(3, 3, -3, -3), 6, 6);
    painter.restore();
}

void drawTitle(QPainter& painter, QPushButton* button, const QRectF& area) {
    // The colour group follows the enabled state alone, so an enabled button keeps its Active text
    // colour in a window that is not active.
    painter.setPen(button->palette().color(button->isEnabled() ? QPalette::Active : QPalette::Disabled,
                                           QPalette::ButtonText));
    painter.drawText(area, Qt::AlignCenter, button->text());
}

}  // namespace

setupCell::setupCell(QWidget* parent) : QWidget(parent) {}

void setupCell::setFrame(const QRect& requested) {
    // The screen's width is read at this call only; the frame does not follow a later change of
    // the main window until setFrame is called again.
    setGeometry(setupCellFrame(requested, ui::screenBounds().width()).toRect());
}

thickSlider::thickSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {}

void thickSlider::setTag(int tag) {
    tag_ = tag;
    // The tag decides both the track's rectangle and its colour, so a repaint is enough to show
    // the new look.
    update();
}

QRectF thickSlider::trackRectForBounds(const QRectF& bounds) const { return thickSliderTrack(bounds, tag_); }

QImage thickSlider::currentMaximumTrackImage() const { return filled(Qt::white, devicePixelRatioF(), false); }

QImage thickSlider::currentMinimumTrackImage() const {
    return filled(thickSliderMinimumColour(tag_), devicePixelRatioF(), true);
}

void thickSlider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = trackRectForBounds(QRectF(rect()));
    // An empty range would divide by zero, so the thumb then stands at the left end. With a range
    // of 0 to 200 and a value of 50 the span is 0.25, and a track 300 wide starting at 10 puts the
    // thumb at 85.
    const double span = maximum() > minimum() ? double(value() - minimum()) / double(maximum() - minimum()) : 0.0;
    const double thumbX = track.left() + span * track.width();
    // Each image is a single colour, so it can be stretched to any length. The two parts meet at
    // thumbX, and the thumb is painted last to cover the seam.
    painter.drawImage(QRectF(thumbX, track.top(), track.right() - thumbX, track.height()), currentMaximumTrackImage());
    painter.drawImage(QRectF(track.left(), track.top(), thumbX - track.left(), track.height()), currentMinimumTrackImage());

    // The thumb stays a pixel clear of the top and bottom: a height of 24 gives a radius of 11,
    // while a height of 40 would give 19 and is held to 14.
    const double radius = std::min(14.0, height() / 2.0 - 1);
    painter.setPen(QPen(QColor(0, 0, 0, 60), 0.5));
    painter.setBrush(isEnabled() ? Qt::white : QColor(230, 230, 230));
    painter.drawEllipse(QPointF(thumbX, track.center().y()), radius, radius);
}

speedButton::speedButton(const QString& title, const QRect& frame, double pointSize, QWidget* parent)
    : QPushButton(title, parent) {
    const SpeedButtonLayout layout = speedButtonLayout(QRectF(frame), pointSize, ui::screenBounds().width());
    setGeometry(layout.frame.toRect());
    QFont f = font();
    // Qt accepts only point sizes above zero, so a very small scaled size is raised to 1.
    f.setPointSizeF(std::max(1.0, layout.pointSize));
    setFont(f);
}

menuButton::menuButton(const QString& title, const QIcon& icon, QWidget* parent) : QPushButton(title, parent) {
    setIcon(icon);
}

// The argument is ignored: the image's place follows from the button's whole size and the idiom.
QRectF menuButton::imageRectForContentRect(const QRectF&) const {
    return menuButtonImageRect(QSizeF(size()), ui::idiom());
}

QRectF menuButton::titleRect() const {
    // The inset makes room for the image; a button without one centres its title.
    if (icon().isNull()) return QRectF(rect());
    const ButtonLook look = menuButtonLook(QSizeF(size()), ui::idiom(), ui::screenBounds().width());
    // Only the left edge moves, so the title is centred in what remains: in a button 200 wide with
    // an inset of 40, around x 120 instead of 100.
    return QRectF(rect()).adjusted(look.titleInsetLeft, 0, 0, 0);
}

QFont menuButton::titleFont() const {
    const ButtonLook look = menuButtonLook(QSizeF(size()), ui::idiom(), ui::screenBounds().width());
    // The look holds a size only where the light font applies; otherwise the button's own font is
    // kept.
    return look.lightFontSize ? lightFont(font(), *look.lightFontSize) : font();
}

void menuButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    // The panel comes first because it would paint over the ring and the title.
    drawPanel(painter, this);
    drawFocus(painter, this);
    painter.setFont(titleFont());
    if (!icon().isNull()) {
        const QRectF image = imageRectForContentRect(QRectF(rect()));
        icon().paint(&painter, image.toRect(), Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
    }
    drawTitle(painter, this, titleRect());
}

menuButtonOld::menuButtonOld(const QString& title, const QIcon& icon, QWidget* parent) : QPushButton(title, parent) {
    setIcon(icon);
}

void menuButtonOld::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    drawPanel(painter, this);
    drawFocus(painter, this);
    const QWidget* top = window();
    const double leftSafeInset = top != nullptr ? top->contentsMargins().left() : 0;
    const ButtonLook look = menuButtonOldLook(ui::idiom(), ui::screenBounds().width(), leftSafeInset);
    if (look.lightFontSize) painter.setFont(lightFont(font(), *look.lightFontSize));

    QIcon image = icon();
    if (ui::idiom() == ui::Idiom::pad) {
        // The picture is looked up by the button's text, so changing the title can change the
        // image. An icon made from a path is not null even when the file does not exist; its list
        // of sizes is what shows that, and the button's own icon then stays.
        const QIcon padImage(QStringLiteral(":/images/") + menuButtonOldPadImage(text()));
        if (!padImage.availableSizes().isEmpty()) image = padImage;
    }
    // The image is a square of 60 % of the height, centred vertically: a height of 50 gives a side
    // of 30 with 10 above and below.
    const double side = height() * 0.6;
    if (!image.isNull()) {
        const QRectF area(look.imageInsetLeft.value_or(10), (height() - side) / 2, side, side);
        image.paint(&painter, area.toRect(), Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
    }
    drawTitle(painter, this, QRectF(rect()).adjusted(look.titleInsetLeft, 0, 0, 0));
}

QPushButton* overlayButton(const QString& title, QWidget* parent) {
    auto* b = new QPushButton(title, parent);
    b->setStyleSheet(QStringLiteral(
        "QPushButton { color: white; background-color: rgba(40, 40, 40, 190); border: 1px solid rgba(255,255,255,120);"
        " border-radius: 8px; padding: 8px 18px; font-size: 18px; }"
        "QPushButton:focus { border: 2px solid rgb(255, 204, 0); }"
        "QPushButton:pressed { background-color: rgba(90, 90, 90, 220); }"));
    b->setFocusPolicy(Qt::StrongFocus);
    return b;
}

void styleStartButton(QPushButton* button) {
    button->setMinimumWidth(180);
    // Among equally specific rules the later one wins, so the appended size and background replace
    // the earlier ones. Text colour, border and padding stay, and the more specific focus and
    // pressed rules still apply.
    button->setStyleSheet(button->styleSheet() +
                          QStringLiteral("QPushButton { font-size: 24px; font-weight: bold;"
                                         " background-color: rgba(0, 122, 255, 200); }"));
}

}  // namespace kit
