#pragma once
// The mouse standing in for touch on a screen: the left button is one finger (touches began,
// moved, ended, and a pan by the distance moved), the wheel pinches, 5 % a notch, and with Shift
// rotates, 2 degrees a notch. It watches the screen's events and lets them go on to the screen.
#include <QObject>
#include <QPointF>
#include <functional>

class QWidget;

namespace kit {

class MouseGestures final : public QObject {
public:
    struct Handlers {
        std::function<void(const QPointF&)> began = {}, moved = {};
        std::function<void()> ended = {};
        std::function<void(double dx, double dy)> pan = {};
        std::function<void(double scale)> pinch = {};
        std::function<void(double radians)> rotate = {};
    };

    // Watches `screen` from now on; the screen owns it.
    MouseGestures(QWidget* screen, Handlers handlers);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Handlers on_;
    QPointF last_;
};

}  // namespace kit
