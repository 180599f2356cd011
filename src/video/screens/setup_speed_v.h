#pragma once
// The video mode's settings: speed unit, distance, tracker and its confidence, and the export
// format, with a help alert behind each info button and the way to the size-measuring screen.
// The three records are stored only when the screen is left through its back action.
#include <QPointer>
#include <vector>

#include "kit/widgets/controller_kit.h"
#include "kit/widgets/settings_row.h"
#include "platform/ui/screen.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace ui {
class SegmentedControl;
}

namespace video {

class setupSpeedV final : public ui::Screen {
    Q_OBJECT
public:
    setupSpeedV();

    // Outlets.
    QPointer<ui::SegmentedControl> speedBar, unitBar, trackingModeBtn, confidenceBtn;
    QPointer<ui::SegmentedControl> decimalBtn, separatorBtn, encloseBtn, extensionBtn;
    QPointer<QLineEdit> distField, viewAngleField, captureRateField;
    QPointer<QPushButton> measureBtn;

    // Stores the three records and pops the screen.
    void goBack();
    void backAction() override { goBack(); }
    // The tracking control changed: shows or hides the rows that depend on it.
    void reLoad();
    int heightForRow(int rowTag) const;
    void showInfo(int tag);
    bool isRowShown(int rowTag) const;

protected:
    void viewDidLoad() override;
    void viewWillAppear() override;

private:
    ui::SegmentedControl* addRow(QVBoxLayout* table, const QString& caption, QWidget* control, int infoTag,
                                 int rowTag = 0);

    kit::controllerKit kit_;
    float loadedDistance_ = 0;
    QString loadedViewAngle_;
    QString loadedCaptureRate_;
    kit::TaggedRows rows_;
};

}  // namespace video
