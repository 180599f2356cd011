/*
 * Draws a movie frame with its track and tracking rectangle, and turns mouse input into changes of
 * that rectangle. Rectangle and track are kept in frame pixels; videoRect and videoScale convert
 * between these and view points, for painting one way and for dragging the other. User changes
 * pass through dragBy or scaleBy to setTrackRect, which clamps, and then a signal tells the
 * listener.
 */
#include "video/screens/movie_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>
#include <cmath>

namespace video {

namespace {
const QColor kTrackColour(193, 57, 43);
}

MovieView::MovieView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(320, 180);
}

void MovieView::setFrameSize(FrameSize frame) {
    frame_ = frame;
    // The limits depend on the frame size, so a rectangle that fitted the old frame is clamped
    // again.
    rect_ = clampTrackRect(rect_, frame_);
    update();
}

void MovieView::setPicture(QImage picture) {
    picture_ = std::move(picture);
    update();
}

void MovieView::setTrack(TrackDrawing drawing) {
    track_ = std::move(drawing);
    update();
}

void MovieView::clearTrack() { setTrack({}); }

// Emits no signal, so a listener may set the rectangle from its dragged or sized handler without
// being called again.
void MovieView::setTrackRect(const FrameRect& r) {
    rect_ = clampTrackRect(r, frame_);
    update();
}

void MovieView::setTrackRectShown(bool shown) {
    rectShown_ = shown;
    update();
}

QRectF MovieView::videoRect() const {
    const double aspect = double(frame_.width) / frame_.height;
    // Full width is tried first: a 1280x720 frame in an 800x600 view gets 800x450 at y = 75. In an
    // 800x360 view 450 is too high, so it becomes 640x360 at x = 80.
    double w = width(), h = w / aspect;
    if (h > height()) {
        h = height();
        w = h * aspect;
    }
    return {(width() - w) / 2, (height() - h) / 2, w, h};
}

double MovieView::videoScale() const {
    const QRectF v = videoRect();
    return v.width() > 0 ? frame_.width / v.width() : 1;
}

void MovieView::dragBy(double dx, double dy) {
    setTrackRect({rect_.x + dx, rect_.y + dy, rect_.w, rect_.h});
    emit dragged();
}

void MovieView::scaleBy(double factor, Scale which) {
    if (!(factor > 0) || !std::isfinite(factor)) return;
    const double w = which == Scale::height ? rect_.w : rect_.w * factor;
    const double h = which == Scale::width ? rect_.h : rect_.h * factor;
    // The origin stays, as a pinch leaves it.
    setTrackRect({rect_.x, rect_.y, w, h});
    emit sized();
}

void MovieView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    const QRectF v = videoRect();
    if (!picture_.isNull()) p.drawImage(v, picture_);
    const double k = 1 / videoScale();
    auto at = [&](double x, double y) { return QPointF(v.x() + x * k, v.y() + y * k); };
    p.setRenderHint(QPainter::Antialiasing);
    if (track_.path.size() > 1) {
        QPainterPath path(at(track_.path.front().x, track_.path.front().y));
        for (size_t i = 1; i < track_.path.size(); ++i) path.lineTo(at(track_.path[i].x, track_.path[i].y));
        p.setPen(QPen(kTrackColour, 2));
        p.drawPath(path);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(kTrackColour);
    for (const PointF& d : track_.dots) p.drawEllipse(at(d.x, d.y), 4, 4);
    if (rectShown_) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Qt::red, 4));
        p.drawRect(QRectF(at(rect_.x, rect_.y), at(rect_.x + rect_.w, rect_.y + rect_.h)));
    }
}

void MovieView::mousePressEvent(QMouseEvent* event) {
    // Decided at the press, so showing the rectangle or enabling gestures midway does not start a
    // drag.
    dragging_ = gestures_ && rectShown_ && event->button() == Qt::LeftButton;
    last_ = event->position();
}

void MovieView::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) return;
    // At 1.6 frame pixels per view point, 10 points of mouse travel move the rectangle by 16
    // pixels.
    const QPointF d = (event->position() - last_) * videoScale();
    last_ = event->position();
    dragBy(d.x(), d.y());
}

void MovieView::mouseReleaseEvent(QMouseEvent*) { dragging_ = false; }

void MovieView::wheelEvent(QWheelEvent* event) {
    if (!gestures_ || !rectShown_) return;
    // Some platforms turn a wheel with Shift held into a sideways one.
    const QPoint a = event->angleDelta();
    const int delta = a.y() != 0 ? a.y() : a.x();
    const Qt::KeyboardModifiers m = event->modifiers();
    const Scale which = m & Qt::ShiftModifier ? Scale::width : m & Qt::ControlModifier ? Scale::height : Scale::both;
    // A notch of 120 multiplies by 1.1 and a notch back divides by it, so the two cancel out.
    scaleBy(std::pow(1.1, delta / 120.0), which);
    event->accept();
}

}  // namespace video
