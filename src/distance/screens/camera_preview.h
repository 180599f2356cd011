#pragma once
// A camera picture as wide as the view and centred vertically (the stadimetric tool measures
// across the picture's full width), black around it; or filling the whole view, cropped, where
// the picture only helps aiming.
#include <QImage>
#include <QWidget>

namespace distance {

class CameraPreview final : public QWidget {
    Q_OBJECT
public:
    explicit CameraPreview(QWidget* parent = nullptr);
    // width: as wide as the view; fill: covering the view; inside: the whole picture, as large as fits.
    enum class Fit { width, fill, inside };
    void setFit(Fit fit);
    void setPicture(QImage picture);
    const QImage& picture() const { return picture_; }
    // Where the picture is drawn (a 16:9 one before the first arrives).
    QRectF pictureRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;
    Fit fit_ = Fit::width;
};

}  // namespace distance
