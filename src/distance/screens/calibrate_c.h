#pragma once
// The clinometer's calibration panel: the device lies flat, screen up; a tap starts a step of
// 50 samples, with progress shown; after the second step (the device turned half a turn) the
// offsets are stored.
#include <QPointer>

#include "platform/ui/screen.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace distance {

class calibrateCDelegate {
public:
    virtual ~calibrateCDelegate() = default;
    virtual void calibrate() = 0;
};

class calibrateC final : public ui::Screen {
    Q_OBJECT
public:
    struct Handover {
        calibrateCDelegate* delegate = nullptr;  // the clinometer below, which outlives the panel
    };
    calibrateC();
    void setHandover(const Handover& h) { delegate = h.delegate; }

    calibrateCDelegate* delegate = nullptr;
    QPointer<QLabel> calibrationText;
    QPointer<QProgressBar> calProgress;
    QPointer<QPushButton> calibrationBtn;
    QPointer<QLabel> calwarningText;

    void calibrateTapped();
    void hideCalibration();
    void backAction() override { hideCalibration(); }

protected:
    void viewDidLoad() override;
};

}  // namespace distance
