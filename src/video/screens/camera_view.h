#pragma once
// The recording screen's camera picture, filling the view (aspect kept, the overhang cropped).
#include <QImage>
#include <QWidget>

namespace video {

class CameraView final : public QWidget {
    Q_OBJECT
public:
    explicit CameraView(QWidget* parent = nullptr);
    void setPicture(QImage picture);
    const QImage& picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QImage picture_;
};

}  // namespace video
