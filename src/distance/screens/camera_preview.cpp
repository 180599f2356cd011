/*
 * Draws the latest picture over black, scaled into a rectangle worked out from the view's size,
 * the picture's aspect and the fit. A new picture or fit only schedules a repaint.
 */
#include "distance/screens/camera_preview.h"

#include <QPainter>

namespace distance {

CameraPreview::CameraPreview(QWidget* parent) : QWidget(parent) {
    // This promises that the widget covers its whole area itself, which the black fill in
    // paintEvent keeps.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CameraPreview::setPicture(QImage picture) {
    picture_ = std::move(picture);
    update();
}

void CameraPreview::setFit(Fit fit) {
    fit_ = fit;
    update();
}

QRectF CameraPreview::pictureRect() const {
    const double aspect = picture_.isNull() ? 16.0 / 9 : double(picture_.width()) / picture_.height();
    // Starts from full width and corrects only a height that does not suit the fit. In a 400 by
    // 800 view a 16:9 picture is 225 high; fill makes it 800 high and about 1422 wide, cut off at
    // both sides.
    double w = width(), h = w / aspect;
    if (fit_ == Fit::fill && h < height()) h = height(), w = h * aspect;
    if (fit_ == Fit::inside && h > height()) h = height(), w = h * aspect;
    return {(width() - w) / 2, (height() - h) / 2, w, h};
}

void CameraPreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (!picture_.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(pictureRect(), picture_);
    }
}

}  // namespace distance
