#pragma once
// The stadimetric range finder: the user types the object's size, zooms in, freezes a still and
// drags two arrows to the object's edges; the arrows' separation, the zoom and the camera's view
// angle give the distance. The mouse stands in for the finger.
#include <QPointer>
#include <QRect>
#include <memory>
#include <optional>

#include "distance/length_units.h"
#include "distance/screens/tool_camera.h"
#include "kit/camera_access_kit.h"
#include "kit/widgets/controller_kit.h"
#include "platform/ui/screen.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

namespace ui {
class SegmentedControl;
}

namespace distance {

class CameraPreview;

class distanceS final : public ui::Screen {
    Q_OBJECT
public:
    distanceS();
    ~distanceS() override;

    float shojd = kDefaultLength;
    int unit = 0;
    float camFov = 0;
    std::optional<float> distance;
    int pilnr = 0;
    QPointF pilOffset;
    bool frozen = false;
    double stillZoom = 1;   // the zoom the still was taken at
    QRect pil1, pil2;       // the arrows' frames; the tips lie at their centres
    QRect linjeVy;
    int stillsArrived = 0;  // stills delivered, shown or dropped (for the screen's own tests)

    QPointer<QLabel> distText;
    QPointer<QLineEdit> inHeight;
    QPointer<ui::SegmentedControl> unitBar;
    QPointer<QSlider> zoomSlider;
    QPointer<QPushButton> freezeBtn;
    QPointer<QPushButton> saveBtn;
    CameraPreview* cameraView = nullptr;
    CameraPreview* measureImg = nullptr;

    static constexpr int kSliderSteps = 100;  // slider units per power of ten

    void zooma();
    void freeze();
    void setUnit(int index);
    void sparaDist();
    void textFieldShouldReturn();
    void gotoMenu();
    void backAction() override { gotoMenu(); }
    bool setupAVsession();
    // The zoom slider's maximum, as a power of ten.
    double sliderMaximum() const;

    void touchesBegan(const QPointF& p);
    void touchesMoved(const QPointF& p);
    void touchesEnded();

protected:
    void viewDidLoad() override;
    void viewWillAppear() override;
    void viewDidAppear() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutBars();
    void showStill(QImage picture);

    kit::controllerKit kit_;
    std::unique_ptr<ToolCamera> camera_;
    std::unique_ptr<kit::cameraAccessKit> gate_;
    QWidget* topView_ = nullptr;
    QWidget* buttonsView_ = nullptr;
    QWidget* arrows_ = nullptr;
    unsigned stillRequest_ = 0;  // a still that arrives for an older request is dropped
    bool placed_ = false;
};

}  // namespace distance
