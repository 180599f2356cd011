#pragma once
// The analysed movie's frame, fitted into the view, with the track drawn over it and the red
// tracking rectangle. The mouse stands in for touch: dragging moves the rectangle, the wheel
// scales it (with Shift its width only, with Ctrl its height only).
#include <QImage>
#include <QWidget>

#include "video/analyze_points.h"
#include "video/video_calc.h"

namespace video {

class MovieView final : public QWidget {
    Q_OBJECT
public:
    explicit MovieView(QWidget* parent = nullptr);

    // The movie's picture size: the rectangle's and the track's pixels, and the shape drawn.
    void setFrameSize(FrameSize frame);
    FrameSize frameSize() const { return frame_; }
    void setPicture(QImage picture);
    void setTrack(TrackDrawing drawing);
    void clearTrack();

    // The rectangle, in the movie's pixels; always kept within clampTrackRect's limits.
    void setTrackRect(const FrameRect& r);
    const FrameRect& trackRect() const { return rect_; }
    void setTrackRectShown(bool shown);
    bool isTrackRectShown() const { return rectShown_; }
    void setGesturesEnabled(bool enabled) { gestures_ = enabled; }
    bool gesturesEnabled() const { return gestures_; }

    // Where the frame is drawn, and frame pixels per view point.
    QRectF videoRect() const;
    double videoScale() const;

    // The rectangle moved by (dx, dy) frame pixels, as a drag does; scaled by `factor` around its
    // centre, in width only, height only or both, as the wheel does.
    void dragBy(double dx, double dy);
    enum class Scale { both, width, height };
    void scaleBy(double factor, Scale which);

signals:
    void dragged();  // the user moved the rectangle
    void sized();    // the user scaled it

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QImage picture_;
    TrackDrawing track_;
    FrameSize frame_;
    FrameRect rect_ = startTrackRect(frame_);
    bool rectShown_ = false;
    bool gestures_ = false;
    bool dragging_ = false;
    QPointF last_;
};

}  // namespace video
