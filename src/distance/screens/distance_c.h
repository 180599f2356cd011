#pragma once
// The clinometer: the user's eye height and the device's tilt give the horizontal distance to the
// point on the ground the camera's centre line (the white line) covers. SAVE stores it and
// freezes it; UNLOCK follows the device again.
#include <QPointer>
#include <memory>
#include <optional>

#include "distance/clinometer.h"
#include "distance/length_units.h"
#include "distance/screens/calibrate_c.h"
#include "distance/screens/tool_camera.h"
#include "kit/camera_access_kit.h"
#include "kit/widgets/controller_kit.h"
#include "platform/ui/screen.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

namespace services {
class MotionSource;
}
namespace ui {
class SegmentedControl;
}

namespace distance {

class CameraPreview;

class distanceC final : public ui::Screen, public calibrateCDelegate {
    Q_OBJECT
public:
    distanceC();
    ~distanceC() override;

    float hojd = kDefaultLength;
    int unit = 0;
    std::optional<float> distance;  // none until a sample gives one
    bool lock = false;
    QPointer<calibrateC> calibrateVC;

    QPointer<QLabel> distLabel;
    QPointer<QLineEdit> inHeight;
    QPointer<ui::SegmentedControl> unitBar;
    QPointer<QPushButton> saveBut;
    QPointer<QSlider> zoomSlider;
    QPointer<QPushButton> calibrateBut;
    CameraPreview* cameraView = nullptr;

    void setUnit(int index);
    void sparaDist();
    void textFieldShouldReturn();
    void zoom(int sliderValue);
    void showCalibration();
    void calibrate() override;
    // One motion sample (in g, the device's axes).
    void handleMotion(const services::MotionSample& sample);
    void visaVinkel();
    void gotoMenu();
    void backAction() override { gotoMenu(); }

    const Clinometer& model() const { return *clino_; }
    bool setupAVsession();

protected:
    void viewDidLoad() override;
    void viewWillAppear() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutBars();
    void tearDown();

    kit::controllerKit kit_;
    std::unique_ptr<services::MotionSource> motion_;
    std::unique_ptr<Clinometer> clino_;
    std::unique_ptr<ToolCamera> camera_;
    std::unique_ptr<kit::cameraAccessKit> gate_;
    QWidget* topView_ = nullptr;
    QWidget* buttonsView_ = nullptr;
    QWidget* aimLine_ = nullptr;
};

}  // namespace distance
