#pragma once
// The distance to the object's path from Duroz I's last snapshot: the picture under a caliper, the
// size of an object on it typed in the distance record's unit. Closing stores the distance in the
// distance record; a distance that cannot be measured at is not stored, and the screen says so.
// The mouse stands in for the two-finger gestures: drag moves the caliper, the wheel scales it,
// Shift + wheel turns it.
#include <QImage>
#include <QPointer>
#include <filesystem>
#include <optional>

#include "kit/widgets/controller_kit.h"
#include "platform/ui/screen.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace meters {

class measureDistM final : public ui::Screen {
    Q_OBJECT
public:
    measureDistM();

    float msize = 0;                       // caliper length, points
    float angle = 0;                       // caliper rotation, radians
    float baseWidth = 0, baseHeight = 0;   // twice the caliper's centre
    float insize = 0;                      // the object's size, in the record's unit
    float recWidth = 0, recHeight = 0;     // the picture's pixels
    bool zoomedIN = false, ipad = false;

    // Outlets.
    QPointer<QLineEdit> measureSize;
    QPointer<QLabel> measureDist, measureUnit;
    QPointer<QPushButton> zoomBtn;

    void handlePinch(double scale);
    void handleRotation(double rotation);
    void handlePan(double dx, double dy);
    void zoomaMeasure();
    void sizeEdited();
    void showInfo();
    // Stores the distance computed last when it is one to measure at, and leaves.
    void closeMeasure();
    void backAction() override { closeMeasure(); }
    void measureCalc();

    // Where the picture is shown, in points; its width over the picture's is `mzoom`.
    QRectF pictureFrame() const;
    std::optional<double> measured() const { return measured_; }
    // The folder "snap.jpg" is read from; the program's private temporary folder unless set.
    void setTemporaryDir(std::filesystem::path dir) { temporaryDir_ = std::move(dir); }

protected:
    void viewDidLoad() override;
    void viewWillAppear() override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void firstLayout();

    kit::controllerKit kit_;
    QImage picture_;
    bool feet_ = false;
    bool laidOut_ = false;
    std::optional<double> measured_;
    std::optional<std::filesystem::path> temporaryDir_;
};

}  // namespace meters
