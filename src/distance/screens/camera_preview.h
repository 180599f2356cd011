#pragma once
// A camera picture as wide as the view and centred vertically (the tools measure across the
// picture's full width), black around it.
#include <QImage>
#include <QWidget>

namespace distance {

class CameraPreview final : public QWidget {
    Q_OBJECT
public:
    explicit CameraPreview(QWidget* parent = nullptr);
    void setPicture(QImage picture);
    const QImage& picture() const { return picture_; }
    // Where a 16:9 picture is drawn.
    QRectF pictureRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;
};

}  // namespace distance
