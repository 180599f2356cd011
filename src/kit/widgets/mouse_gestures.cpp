/*
 * Turns a widget's mouse and wheel events into handler calls by filtering them before the widget
 * gets them. A left press stores the position; each move with the button held reports the distance
 * from the stored point and then replaces it, so the pan steps add up to the whole drag. Handlers
 * left empty are skipped.
 */
#include "kit/widgets/mouse_gestures.h"

#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>
#include <cmath>
#include <numbers>

namespace kit {

namespace {

constexpr double kScalePerNotch = 1.05;
constexpr double kRadiansPerNotch = 2 * std::numbers::pi / 180;

}  // namespace

MouseGestures::MouseGestures(QWidget* screen, Handlers handlers) : QObject(screen), on_(std::move(handlers)) {
    screen->installEventFilter(this);
}

bool MouseGestures::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() != Qt::LeftButton) break;
            last_ = e->position();
            if (on_.began) on_.began(last_);
            break;
        }
        case QEvent::MouseMove: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (!(e->buttons() & Qt::LeftButton)) break;
            const QPointF now = e->position();
            if (on_.moved) on_.moved(now);
            if (on_.pan) on_.pan(now.x() - last_.x(), now.y() - last_.y());
            last_ = now;
            // A drag's moves end here and do not reach the screen's own handler, while presses and
            // releases go on to it.
            return true;
        }
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && on_.ended) on_.ended();
            break;
        case QEvent::Wheel: {
            auto* e = static_cast<QWheelEvent*>(event);
            // With Shift held some platforms report the wheel as horizontal.
            const QPoint delta = e->angleDelta();
            // Qt reports 120 units for a usual wheel notch; a finer wheel's 60 counts as half a
            // notch.
            const double notches = (delta.y() != 0 ? delta.y() : delta.x()) / 120.0;
            if (notches == 0) break;
            if (e->modifiers() & Qt::ShiftModifier) {
                if (on_.rotate) on_.rotate(notches * kRadiansPerNotch);
            } else if (on_.pinch) {
                // As a power, equal turns back and forth cancel out: two notches give 1.1025, two
                // back its inverse.
                on_.pinch(std::pow(kScalePerNotch, notches));
            }
            e->accept();
            return true;
        }
        default: break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace kit
