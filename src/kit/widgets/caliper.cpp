/*
 * Supplies the look of a caliper screen, paints the caliper and creates the screen's small
 * controls. Each control is made a child of the screen, so Qt deletes it along with the screen;
 * the caller gets a plain pointer it does not own. Callbacks are connected with the screen as
 * context, which disconnects them when it is destroyed.
 */
#include "kit/widgets/caliper.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include "kit/measure_geometry.h"

namespace kit {

void caliperScreenLook(QWidget* screen) {
    // A child widget does not fill its background by default, so without this the black Window
    // colour would not be painted.
    screen->setAutoFillBackground(true);
    QPalette p = screen->palette();
    p.setColor(QPalette::Window, Qt::black);
    p.setColor(QPalette::WindowText, Qt::white);
    screen->setPalette(p);
    screen->setToolTip(QStringLiteral("Drag to move the caliper, turn the wheel to size it, Shift + wheel to rotate it"));
}

void drawCaliper(QPainter& painter, double x, double y, double length, double angle, bool pad) {
    const auto path = caliperPath(x, y, length, angle, pad ? 100 : 60);
    auto draw = [&](const std::array<CaliperSegment, 3>& segments, const QColor& colour) {
        // All three segments go into one path stroked in a single pass, so the translucent shadow
        // does not darken where they overlap.
        QPainterPath p;
        for (const auto& s : segments) {
            p.moveTo(s.from.x, s.from.y);
            p.lineTo(s.to.x, s.to.y);
        }
        // Flat caps end a line exactly at its end point; square or round ones would add half the
        // pen's width.
        painter.setPen(QPen(colour, 4, Qt::SolidLine, Qt::FlatCap));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(p);
    };
    draw(shiftedPath(path, 1, 1), QColor(0, 0, 0, 102));  // the shadow, under the caliper
    draw(path, Qt::white);
}

QLineEdit* caliperSizeField(QWidget* screen, int width, std::function<void()> edited) {
    auto* field = new QLineEdit(screen);
    field->setFixedWidth(width);
    field->setToolTip(QStringLiteral("The object's size"));
    QObject::connect(field, &QLineEdit::editingFinished, screen, std::move(edited));
    // Giving up the focus can emit editingFinished in addition to the one Return causes, so
    // `edited` must bear running twice for one entry.
    QObject::connect(field, &QLineEdit::returnPressed, field, [field] { field->clearFocus(); });
    return field;
}

QLabel* caliperDistanceLabel(QWidget* screen) {
    auto* label = new QLabel(screen);
    label->setMinimumWidth(140);
    QFont f = label->font();
    f.setPointSizeF(f.pointSizeF() * 1.6);
    f.setBold(true);
    label->setFont(f);
    return label;
}

QToolButton* infoButton(QWidget* screen, std::function<void()> show) {
    auto* info = new QToolButton(screen);
    info->setText(QStringLiteral("i"));
    info->setFixedSize(28, 28);
    QObject::connect(info, &QToolButton::clicked, screen, std::move(show));
    return info;
}

}  // namespace kit
