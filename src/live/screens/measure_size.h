#pragma once
// Finding the distance to the object's path from the mid-path frame of a Live Speed measurement
// ("mid.jpg"): the user lays a caliper over an object of known size and types the size; leaving
// stores the distance in the distance record. The mouse stands in for the two-finger gestures:
// drag moves the caliper, the wheel scales it, Shift + wheel turns it.
#include <QImage>
#include <QPointer>
#include <QString>
#include <filesystem>
#include <optional>

#include "platform/ui/screen.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace live {

class MeasureSize final : public ui::Screen {
    Q_OBJECT
public:
    struct Handover {
        double camFov = 1.4;  // frame width per unit of distance
    };
    MeasureSize();
    void setHandover(const Handover& h) { camFov = h.camFov; }

    double camFov = 1.4;
    double msize = 100;      // caliper length, points
    double angle = 0;        // caliper rotation, radians
    double mblobX = 0, mblobY = 0;
    double insize = 0;       // the object's size as typed
    int distUnit = 0;        // 0 metres, 1 feet
    QString distString = QStringLiteral("0");
    double recWidth = 0;     // pixel width of the loaded frame
    bool ipad = false, loaded = false, zoomed = false;

    QPointer<QLineEdit> measureSize;
    QPointer<QLabel> measureDist;
    QPointer<QPushButton> zoomBtn;

    // The gestures: a pinch's scale, a rotation's angle, a pan's translation.
    void handlePinch(double scale);
    void handleRotation(double rotation);
    void handlePan(double dx, double dy);
    void zoomaMeasure();
    // The size field's editing ended.
    void sizeEdited();
    void showInfo();
    void goBack();
    void backAction() override { goBack(); }
    // Redraws the caliper and, with a size, a frame and a usable caliper, computes the distance.
    void measureCalc();

    // Where the picture is shown (1280 x 720 points centred on the screen, twice that zoomed).
    QRectF pictureFrame() const;
    const QImage& picture() const { return picture_; }
    // The folder "mid.jpg" is read from; the program's private temporary folder unless set.
    void setTemporaryDir(std::filesystem::path dir) { temporaryDir_ = std::move(dir); }

protected:
    void viewDidLoad() override;
    void viewWillAppear() override;
    void viewDidAppear() override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void loadPicture();
    void firstLayout();  // centres the caliper once the screen has its size

    QImage picture_;
    std::optional<double> measured_;  // the last distance computed, for storing
    std::optional<std::filesystem::path> temporaryDir_;
};

}  // namespace live
