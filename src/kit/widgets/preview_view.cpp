/*
 * Draws the latest picture fitted into the view and keeps three markers over it. pictureRect
 * places the whole frame, contentRect narrows it to the camera's own part, and placeZones sets the
 * markers from that. The markers are placed again when the zone size, source size or view size
 * changes; a new picture only repaints.
 */
#include "kit/widgets/preview_view.h"

#include <QPainter>

#include "platform/capture/zoom.h"
#include "platform/image/frame.h"

namespace kit {

void ZoneMarker::setHighlighted(bool on) {
    if (highlighted_ == on) return;
    highlighted_ = on;
    update();
}

void ZoneMarker::setColor(const QColor& color) {
    if (color_ == color) return;
    color_ = color;
    update();
}

void ZoneMarker::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The 3-wide pen reaches 1.5 pixels outside this rectangle, so an inset of 2 keeps the frame
    // from being clipped.
    const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
    if (highlighted_) p.fillRect(r, QColor(255, 210, 0, 90));
    p.setPen(QPen(highlighted_ ? QColor(255, 210, 0) : color_, 3, Qt::DashLine));
    p.drawRect(r);
}

PreviewView::PreviewView(QWidget* parent)
    : QWidget(parent), left_(new ZoneMarker(this)), right_(new ZoneMarker(this)), track_(new ZoneMarker(this)) {
    // Hidden at first, but placed along with the other two, so it is in position whenever it is
    // shown.
    track_->hide();
    setAutoFillBackground(false);
}

void PreviewView::setPicture(QImage picture) {
    picture_ = std::move(picture);
    update();
}

void PreviewView::setZoneSize(double width, double height) {
    zoneWidth_ = width;
    zoneHeight_ = height;
    placeZones();
}

QRectF PreviewView::pictureRect() const {
    const double aspect = double(image::Frame::kWidth) / image::Frame::kHeight;
    double w = width(), h = w / aspect;
    // The full width is tried first. With an aspect of 2, a 400 x 100 view would need a height of
    // 200, so the height decides: 200 x 100, starting at x 100.
    if (h > height()) {
        h = height();
        w = h * aspect;
    }
    return {(width() - w) / 2, (height() - h) / 2, w, h};
}

void PreviewView::setSourceSize(int width, int height) {
    if (width == sourceWidth_ && height == sourceHeight_) return;
    sourceWidth_ = width;
    sourceHeight_ = height;
    placeZones();
}

QRectF PreviewView::contentRect() const {
    const QRectF f = pictureRect();
    if (sourceWidth_ <= 0 || sourceHeight_ <= 0) return f;
    const capture::ZoomGeometry g = capture::zoomGeometry(sourceWidth_, sourceHeight_, 1);
    // Converts the geometry's frame pixels into view units.
    const double scale = f.width() / image::Frame::kWidth;
    return {f.left() + g.destX * scale, f.top() + g.destY * scale, g.destWidth * scale, g.destHeight * scale};
}

void PreviewView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (!picture_.isNull()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(pictureRect(), picture_);
    }
}

void PreviewView::resizeEvent(QResizeEvent*) { placeZones(); }

void PreviewView::placeZones() {
    const QRectF f = contentRect();
    // With the default 0.5 by 0.8, a content area of 400 x 200 gives markers of 200 x 160, 20
    // below its top.
    const double w = zoneWidth_ * f.width(), h = zoneHeight_ * f.height();
    const double y = f.top() + (f.height() - h) / 2;
    left_->setGeometry(QRectF(f.left(), y, w, h).toRect());
    right_->setGeometry(QRectF(f.right() - w, y, w, h).toRect());
    track_->setGeometry(QRectF(f.center().x() - w / 2, y, w, h).toRect());
}

}  // namespace kit
