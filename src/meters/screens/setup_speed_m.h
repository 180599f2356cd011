#pragma once
// Duroz I's settings: direction, speed unit, distance, snapshots, automatic restart, voice,
// sensitivity, frame rate and slow mode, the remote camera, the export format, and the speed log's
// mail and deletion. The records are stored when the screen is left through its back action; the
// remote-camera and slow switches act on the Duroz I screen at once, as do the mail and delete
// buttons.
#include <QPointer>
#include <QString>
#include <optional>
#include <string>

#include "kit/setup_export.h"
#include "kit/widgets/controller_kit.h"
#include "meters/speed_m_set.h"
#include "meters/speed_m_handovers.h"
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

namespace meters {

class setupSpeedM final : public ui::Screen {
    Q_OBJECT
public:
    using Handover = SetupSpeedMHandover;
    setupSpeedM();
    void setHandover(const Handover& h) { handover_ = h; }

    // Outlets.
    QPointer<ui::SegmentedControl> directionBar, speedBar, unitBar, fpsBar;
    QPointer<ui::SegmentedControl> decimalBtn, separatorBtn, encloseBtn, extensionBtn;
    QPointer<QLineEdit> distField, snapSpeedField;
    QPointer<QLabel> snapSpeedLabel, sensLabel, connectionLabel;
    QPointer<QCheckBox> snapBtn, autoresetBtn, voiceBtn, slowBtn, remoteCamBtn;
    QPointer<QSlider> voiceSpeedSlider, sensSlider;
    QPointer<QPushButton> measureBtn, mailBtn, clearBtn;

    // Stores the records, tells the Duroz I screen and pops.
    void closeSetup();
    void backAction() override { closeSetup(); }
    void changeSpeedUnit();
    void changeSens();
    void changeVoiceSpeed();
    void sendMail();
    void clearLog();
    void setUpRemote();
    void changeSnap();
    void changeFPS();
    void showInfo(int tag);
    // The end of editing in the distance or the threshold field.
    void fieldEdited(QLineEdit* field);
    // What the remote-camera link says, under its switch.
    void setConnectionText(const QString& text);

protected:
    void viewDidLoad() override;
    void viewWillAppear() override;

private:
    void addRow(QVBoxLayout* table, const QString& caption, QWidget* control, int infoTag, QLabel** captionLabel = nullptr);
    void checkAlbum();
    SpeedMSet controls() const;

    Handover handover_;
    kit::controllerKit kit_;
    bool storedSettings_ = false;
    SpeedMSet loaded_;
    std::optional<kit::SetupExport> loadedExport_;
    QString loadedDistance_;
    int loadedUnit_ = 0;
    bool storedDistance_ = false;
};

}  // namespace meters
