#include "distance/screens/camera_preview.h"

#include <QPainter>

namespace distance {

CameraPreview::CameraPreview(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CameraPreview::setPicture(QImage picture) {
    picture_ = std::move(picture);
    update();
}

QRectF CameraPreview::pictureRect() const {
    const double aspect = picture_.isNull() ? 16.0 / 9 : double(picture_.width()) / picture_.height();
    const double h = width() / aspect;
    return {0, (height() - h) / 2, double(width()), h};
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
