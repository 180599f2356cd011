#pragma once
// The program's own controls: a settings row narrowed on wide screens, a slider with a thin
// coloured track, a button that scales with the screen width, and the two main-menu buttons.
// Geometry follows the main window (the "screen") at the moment it is asked for.
#include <QIcon>
#include <QImage>
#include <QPushButton>
#include <QSlider>
#include <QWidget>

namespace kit {

class setupCell : public QWidget {
    Q_OBJECT
public:
    explicit setupCell(QWidget* parent = nullptr);
    // Places the row at the requested y and height, across the screen by its width rule.
    void setFrame(const QRect& requested);
};

class thickSlider : public QSlider {
    Q_OBJECT
public:
    explicit thickSlider(QWidget* parent = nullptr);

    // Chooses the look: <= 0 thin full-width blue track; > 0 thicker and shorter; 2 red.
    void setTag(int tag);
    int tag() const { return tag_; }

    QRectF trackRectForBounds(const QRectF& bounds) const;
    // 4 x 4 images the track is drawn with, right and left of the thumb.
    QImage currentMaximumTrackImage() const;
    QImage currentMinimumTrackImage() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int tag_ = 0;
};

class speedButton : public QPushButton {
    Q_OBJECT
public:
    // `frame` and `pointSize` as laid out for a 568-point-wide screen; scaled to the main window.
    speedButton(const QString& title, const QRect& frame, double pointSize, QWidget* parent = nullptr);
};

class menuButton : public QPushButton {
    Q_OBJECT
public:
    explicit menuButton(const QString& title, const QIcon& icon = {}, QWidget* parent = nullptr);

    QRectF imageRectForContentRect(const QRectF& contentRect) const;
    // The area the title is centred in: right of the image's inset; the whole button without an image.
    QRectF titleRect() const;
    // The title's font as drawn.
    QFont titleFont() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A button laid over a camera picture: light text on a dark, translucent face, with a focus ring
// so that the keyboard's place shows on any picture.
QPushButton* overlayButton(const QString& title, QWidget* parent);

// Makes an overlay button the measuring screens' START: wider, larger, bold, on blue.
void styleStartButton(QPushButton* button);

class menuButtonOld : public QPushButton {
    Q_OBJECT
public:
    explicit menuButtonOld(const QString& title, const QIcon& icon = {}, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace kit
