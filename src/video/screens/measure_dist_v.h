#pragma once
// The distance to the object's path from the analysed video itself: the mid-path frame of the last
// analysis under a caliper, and the size of an object on it, typed or picked from a table of
// balls. Closing stores the distance in the distance record. The mouse stands in for the
// two-finger gestures: drag moves the caliper, the wheel scales it, Shift + wheel turns it.
#include <QImage>
#include <QPointer>
#include <filesystem>
#include <optional>

#include "kit/widgets/controller_kit.h"
#include "platform/ui/screen.h"
#include "video/measure_dist_v_calc.h"

class QLabel;
class QLineEdit;
class QListWidget;

namespace ui {
class SegmentedControl;
}

namespace video {

class measureDistV final : public ui::Screen {
    Q_OBJECT
public:
    measureDistV();

    float msize = 0;           // caliper length, points
    float angle = 0;           // caliper rotation, radians
    float mblobX = 0, mblobY = 0;
    float insize = 0;          // the object's size, metres
    float distUnit = 1;        // metres per unit of the distance record
    bool ipad = false, loaded = false;

    // Outlets.
    QPointer<QLineEdit> measureSize;
    QPointer<QLabel> measureDist, measureUnit;
    QPointer<ui::SegmentedControl> zoomMeasureBtn;  // 1x, 2x, 4x
    QPointer<QListWidget> sizePicker;

    // The gestures: a pinch's scale, a rotation's angle, a pan's translation.
    void handlePinch(double scale);
    void handleRotation(double rotation);
    void handlePan(double dx, double dy);
    void zoomaMeasure();
    void showSizePicker();
    void pickSize(int row);
    // The size field's editing ended.
    void sizeEdited();
    void showInfo();
    // Stores the distance computed last, if any, and leaves.
    void closeMeasure();
    void backAction() override { closeMeasure(); }
    // Redraws the caliper and, with a size, computes the distance.
    void measureCalc();

    const FrameRect& pictureFrame() const { return frame_; }
    const QImage& picture() const { return picture_; }
    std::optional<double> measured() const { return measured_; }
    // The folder "midimg.jpg" is read from; the program's private temporary folder unless set.
    void setTemporaryDir(std::filesystem::path dir) { temporaryDir_ = std::move(dir); }

protected:
    void viewDidLoad() override;
    void viewWillAppear() override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void firstLayout();
    int zoom() const;

    kit::controllerKit kit_;
    QImage picture_;
    FrameRect frame_;
    FrameSize movieFrame_;  // the mid frame's size; a recording's without one
    std::optional<MidPos> midPos_;
    std::optional<double> measured_;  // the last distance computed, for storing
    std::optional<std::filesystem::path> temporaryDir_;
};

}  // namespace video
