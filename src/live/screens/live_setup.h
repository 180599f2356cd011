#pragma once
// The Live Speed settings: the settings record and the distance record in one table of rows, a
// help alert behind each info button, the way to the size-measuring screen, and both records
// stored when the screen is left through its back action.
#include <QPointer>
#include <vector>

#include "kit/widgets/settings_row.h"
#include "live/live_set.h"
#include "live/handovers.h"
#include "live/live_setup_form.h"
#include "platform/ui/screen.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QVBoxLayout;

namespace ui {
class SegmentedControl;
}

namespace live {

class LiveSetup final : public ui::Screen {
    Q_OBJECT
public:
    // Set by the Live Speed screen before the transition: hasWide, camFov, newDevice.
    using Handover = LiveSetupHandover;
    LiveSetup();
    void setHandover(const Handover& h);

    // Outlets.
    QPointer<QLineEdit> distField, distFieldR;
    QPointer<ui::SegmentedControl> distUnitBtn;
    QPointer<QLabel> distanceLabel;
    QPointer<QLabel> distWarning, distWarningR;  // shown while the field above is refused
    QPointer<QLabel> snapSpeedWarning;           // shown while the limit is not a number
    QPointer<ui::SegmentedControl> speedUnitBtn, trackingBtn, lensBtn, flickerBtn;
    QPointer<QLabel> trackingLabel, snapSpeedLabel, sensLabel;
    QPointer<QCheckBox> autoresetBtn, voiceBtn, snapBtn;
    QPointer<QSlider> voiceSpeed, sensSlider;
    QPointer<QLineEdit> snapSpeedField;
    QPointer<QPushButton> measureBtn;

    const LiveSet& setUp() const { return setUp_; }
    // Stores both records and pops the screen.
    void goBack();
    void backAction() override { goBack(); }
    void showInfo(int tag);
    // The height of a row of the table, by its tag; 0 hides it.
    int heightForRow(int rowTag) const;
    // Opens the size-measuring screen with the field of view.
    void showMeasure();

protected:
    void viewDidLoad() override;
    void viewWillAppear() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutRows();
    void changeUnit();
    void changeSens();
    void changeTracking();
    void reloadRows();
    DistanceRow typedDistances() const;
    void checkDistances();
    QWidget* addRow(QVBoxLayout* table, const QString& caption, QLabel** captionLabel, QWidget* control,
                    int infoTag, int rowTag = 0);

    Handover handover_;
    LiveSet setUp_;
    DistanceRow loadedDistances_;  // what a refused field stores instead of its text
    kit::TaggedRows rows_;
    std::vector<QPointer<QLabel>> captions_;
    QPointer<QVBoxLayout> table_;
};

}  // namespace live
