/*
 * Holds the latest picture and paints it scaled up or down to cover the widget, centred over
 * black.
 */
#include "video/screens/camera_view.h"

#include <QPainter>

namespace video {

CameraView::CameraView(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

void CameraView::setPicture(QImage picture) {
    picture_ = std::move(picture);
    update();
}

void CameraView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (picture_.isNull() || width() <= 0 || height() <= 0) return;
    // Expanding fits one side and overhangs on the other: 1600x900 in an 800x800 view becomes
    // about 1422x800, drawn from x = -311.
    const QSizeF filled = QSizeF(picture_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
    const QRectF target((width() - filled.width()) / 2, (height() - filled.height()) / 2, filled.width(),
                        filled.height());
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, picture_);
}

}  // namespace video
