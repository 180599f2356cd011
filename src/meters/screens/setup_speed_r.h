#pragma once
// Divad E's settings: the device's role, and for the speed meter the distance between the devices,
// the units, snapshots, automatic re-arming and the clock synchronisation (its text, progress and
// button are written by the Divad E screen's link). The record is stored when the screen is left
// through its back action or by choosing the Start Sender role; the role control acts on the link
// at once.
#include <QPointer>
#include <string>
#include <vector>

#include "kit/widgets/controller_kit.h"
#include "kit/widgets/settings_row.h"
#include "meters/setup_speed_r_form.h"
#include "platform/ui/screen.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace ui {
class SceneRegistry;
class SegmentedControl;
}  // namespace ui

namespace meters {

class speedRDelegate;

class setupSpeedR final : public ui::Screen {
    Q_OBJECT
public:
    // Set by the Divad E screen before the transition; it stays under this screen while it shows.
    struct Handover {
        speedRDelegate* remoteDel = nullptr;
    };
    setupSpeedR();
    void setHandover(const Handover& h) { remoteDel_ = h.remoteDel; }

    // Outlets.
    QPointer<ui::SegmentedControl> startModeBar, distunitBtn, speedUnitBtn;
    QPointer<QLineEdit> distField;
    QPointer<QLabel> distWarning;  // shown while the field is refused
    QPointer<QCheckBox> snapBtn, autoresetBtn;
    QPointer<QLabel> syncText;
    QPointer<QProgressBar> syncProg;
    QPointer<QPushButton> syncBtn;

    // What the link shows: the synchronisation text, the progress (0 to 1) and whether the
    // synchronise button can be used.
    void displaySync(const QString& text, double progress, bool canSync);

    // Actions.
    void changeMode();
    // What choosing the Finish Timer role does: the search for the Start Sender starts.
    void searchForStartSender();
    void startSynchro();
    void goBack();  // stores the record and pops the screen
    void backAction() override { goBack(); }
    void showInfo(int tag);

    // The height of a row of the table by its tag; 0 hides it.
    int heightForRow(int rowTag) const;
    bool isRowShown(int rowTag) const;

protected:
    void viewDidLoad() override;
    void viewWillAppear() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void addRow(QVBoxLayout* table, const QString& caption, QWidget* control, int infoTag, int rowTag);
    void reloadRows();
    void checkDistance();
    TimingMode selectedMode() const;

    kit::controllerKit kit_;
    speedRDelegate* remoteDel_ = nullptr;
    SpeedRSettings loaded_;          // what the screen loaded with (the defaults without a record)
    std::string loadedDistanceText_;
    int shownMode_ = 0;              // the mode segment last acted on
    kit::TaggedRows rows_;
    QPointer<QVBoxLayout> table_;
};

void registerSetupSpeedR(ui::SceneRegistry& registry);

}  // namespace meters
