#pragma once
// The camera picture of the Live Speed screen, fitted into the view with its aspect kept, and the
// two entry-zone markers over it.
#include <QColor>
#include <QImage>
#include <QWidget>

namespace kit {

class ZoneMarker final : public QWidget {
    Q_OBJECT
public:
    explicit ZoneMarker(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }
    void setHighlighted(bool on);
    bool isHighlighted() const { return highlighted_; }
    // The frame's colour when not highlighted; a translucent white unless set.
    void setColor(const QColor& color);
    QColor color() const { return color_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool highlighted_ = false;
    QColor color_{255, 255, 255, 170};
};

class PreviewView final : public QWidget {
    Q_OBJECT
public:
    explicit PreviewView(QWidget* parent = nullptr);

    void setPicture(QImage picture);
    const QImage& picture() const { return picture_; }
    // The entry zones' size as fractions of the frame; the left zone starts at the left edge, the
    // right one ends at the right edge, both centred vertically.
    void setZoneSize(double width, double height);
    // Where the frame is drawn inside the view.
    QRectF pictureRect() const;
    // The camera mode's size. A mode of another shape than the frame (4:3) arrives with black bars
    // in it, and the entry zones go inside the camera's own picture, not over the bars. Without
    // one (0 x 0) the whole frame is the picture.
    void setSourceSize(int width, int height);
    // Where the camera's own picture is drawn: pictureRect() without the bars.
    QRectF contentRect() const;

    ZoneMarker* leftZone() const { return left_; }
    ZoneMarker* rightZone() const { return right_; }
    ZoneMarker* trackZone() const { return track_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void placeZones();

    QImage picture_;
    double zoneWidth_ = 0.5, zoneHeight_ = 0.8;
    int sourceWidth_ = 0, sourceHeight_ = 0;
    ZoneMarker* left_;
    ZoneMarker* right_;
    ZoneMarker* track_;
};

}  // namespace kit
