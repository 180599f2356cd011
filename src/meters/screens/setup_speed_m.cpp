/*
 * Fills a table of controls from three stored records and writes back those the user changed.
 * viewDidLoad builds the controls and loads the settings and the export format; viewWillAppear
 * loads the distance each time the screen comes up. Both keep what they loaded, and closeSetup
 * compares the controls with it, so they must run before it. The voice sample, the photo check,
 * the remote link and the slow switch act at once through their own handlers, the last two by way
 * of handover_.remoteDel. The log is mailed or deleted from here apart from the settings.
 */
#include "meters/screens/setup_speed_m.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>

#include "kit/album.h"
#include "kit/dist_dict.h"
#include "kit/number_texts.h"
#include "kit/widgets/program_services.h"
#include "kit/widgets/settings_row.h"
#include "kit/widgets/slider_value.h"
#include "kit/widgets/translation_sheet.h"
#include "meters/screens/meter_services.h"
#include "meters/setup_speed_m_form.h"
#include "meters/speed_log.h"
#include "meters/speed_log_export.h"
#include "platform/core/log.h"
#include "platform/dispatch/main_queue.h"
#include "platform/services/desktop_services.h"
#include "platform/services/photo_library.h"
#include "platform/services/speaker.h"
#include "platform/store/app_paths.h"
#include "platform/store/atomic_file.h"
#include "platform/store/user_defaults.h"
#include "platform/text/locale.h"
#include "platform/ui/alert.h"
#include "platform/ui/controls/segmented_control.h"
#include "platform/ui/navigator.h"

namespace meters {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

QStringList segmentTitles(std::initializer_list<const char*> texts) {
    QStringList list;
    for (const char* t : texts) list << QString::fromUtf8(t);
    return list;
}

// A slider's value: the loaded one while the slider stands where it was put, so opening and
// closing the screen keeps a stored value to its last digit.
float sliderValue(const QSlider* slider, float loaded) {
    // If kSliderSteps were 100, a loaded 0.437 would put the slider at step 44; while it stands
    // there the result is 0.437 and not the value of step 44. A slider moved away and back to 44
    // also gives 0.437.
    return slider->value() == static_cast<int>(std::lround(loaded * kit::kSliderSteps)) ? loaded
                                                                                          : kit::unitSliderValue(slider);
}

}  // namespace

setupSpeedM::setupSpeedM() : kit_(this) { setWindowTitle(QStringLiteral("Setup")); }

void setupSpeedM::addRow(QVBoxLayout* table, const QString& caption, QWidget* control, int infoTag,
                         QLabel** captionLabel) {
    // Tag 0 passes an empty function, so the row has no info action; other tags are handed to
    // showInfo as they are.
    const auto [row, label] = kit::settingsRow(
        caption, control,
        infoTag > 0 ? std::function<void()>([this, infoTag] { showInfo(infoTag); }) : std::function<void()>());
    if (captionLabel != nullptr) *captionLabel = label;
    table->addWidget(row);
}

void setupSpeedM::viewDidLoad() {
    QVBoxLayout* table = kit::settingsTable(this, 8);

    kit::addSettingsSection(table, QStringLiteral("Measuring"));
    directionBar = new ui::SegmentedControl(segmentTitles({"Both", "From left", "From right"}));
    addRow(table, QStringLiteral("Direction"), directionBar, 1);
    QStringList units;
    for (const char* unit : speedUnitM) units << QString::fromUtf8(unit);
    speedBar = new ui::SegmentedControl(units);
    // The unit bar retitles the snap speed row as soon as the unit changes; the unit itself is
    // stored on closing.
    connect(speedBar, &ui::SegmentedControl::valueChanged, this, &setupSpeedM::changeSpeedUnit);
    addRow(table, QStringLiteral("Speed unit"), speedBar, 0);

    auto* distBox = new QWidget;
    auto* distLayout = new QHBoxLayout(distBox);
    distLayout->setContentsMargins(0, 0, 0, 0);
    distField = new QLineEdit(distBox);
    distField->setPlaceholderText(QStringLiteral("e.g. 11.5 or 11.5;13.2"));
    unitBar = new ui::SegmentedControl(segmentTitles({"m", "ft"}), distBox);
    distLayout->addWidget(distField, 1);
    distLayout->addWidget(unitBar);
    addRow(table, QStringLiteral("Distance (required)"), distBox, 2);
    measureBtn = new QPushButton(QStringLiteral("Object size"));
    connect(measureBtn, &QPushButton::clicked, this, [this] { showScene("measureDistM"); });
    addRow(table, QStringLiteral("Distance from a size on the snapshot"), measureBtn, 3);

    autoresetBtn = new QCheckBox(QStringLiteral("On"));
    addRow(table, QStringLiteral("Auto reset"), autoresetBtn, 4);
    auto* voiceBox = new QWidget;
    auto* voiceLayout = new QHBoxLayout(voiceBox);
    voiceLayout->setContentsMargins(0, 0, 0, 0);
    voiceBtn = new QCheckBox(QStringLiteral("On"), voiceBox);
    voiceSpeedSlider = new QSlider(Qt::Horizontal, voiceBox);
    voiceSpeedSlider->setToolTip(QStringLiteral("Speech rate"));
    // Connected to the release and not to each change, so one drag speaks one sample instead of
    // one for every step passed.
    connect(voiceSpeedSlider, &QSlider::sliderReleased, this, &setupSpeedM::changeVoiceSpeed);
    voiceLayout->addWidget(voiceBtn);
    voiceLayout->addWidget(voiceSpeedSlider, 1);
    addRow(table, QStringLiteral("Speak the speed"), voiceBox, 0);

    snapBtn = new QCheckBox(QStringLiteral("On"));
    // clicked comes from the user alone; setChecked does not emit it. Filling in the stored state
    // further down therefore does not ask for photo access, and the same holds for the slow and
    // remote switches. With toggled, opening the screen would run their handlers.
    connect(snapBtn, &QCheckBox::clicked, this, &setupSpeedM::changeSnap);
    addRow(table, QStringLiteral("Save snap shot"), snapBtn, 5);
    snapSpeedField = new QLineEdit;
    QLabel* caption = nullptr;
    // addRow hands back the row's caption label, because this caption names the speed unit and is
    // rewritten when the unit changes.
    addRow(table, QStringLiteral("Only above speed"), snapSpeedField, 0, &caption);
    snapSpeedLabel = caption;

    const kit::ValueSlider sens = kit::valueSlider();
    sensSlider = sens.slider;
    sensLabel = sens.value;
    connect(sensSlider, &QSlider::valueChanged, this, &setupSpeedM::changeSens);
    addRow(table, QStringLiteral("Sensitivity"), sens.box, 7);

    fpsBar = new ui::SegmentedControl(segmentTitles({"15 fps", "30 fps", "60 fps"}));
    addRow(table, QStringLiteral("Frame rate"), fpsBar, 8);
    slowBtn = new QCheckBox(QStringLiteral("On"));
    connect(slowBtn, &QCheckBox::clicked, this, &setupSpeedM::changeFPS);
    addRow(table, QStringLiteral("Slow object"), slowBtn, 10);

    auto* remoteBox = new QWidget;
    auto* remoteLayout = new QHBoxLayout(remoteBox);
    remoteLayout->setContentsMargins(0, 0, 0, 0);
    remoteCamBtn = new QCheckBox(QStringLiteral("On"), remoteBox);
    connect(remoteCamBtn, &QCheckBox::clicked, this, &setupSpeedM::setUpRemote);
    connectionLabel = new QLabel(remoteBox);
    remoteLayout->addWidget(remoteCamBtn);
    remoteLayout->addWidget(connectionLabel, 1);
    addRow(table, QStringLiteral("Remote camera"), remoteBox, 9);

    kit::addSettingsSection(table, QStringLiteral("Log"));
    auto* logBox = new QWidget;
    auto* logLayout = new QHBoxLayout(logBox);
    logLayout->setContentsMargins(0, 0, 0, 0);
    mailBtn = new QPushButton(QStringLiteral("Mail the log"), logBox);
    connect(mailBtn, &QPushButton::clicked, this, &setupSpeedM::sendMail);
    clearBtn = new QPushButton(QStringLiteral("Delete the log"), logBox);
    connect(clearBtn, &QPushButton::clicked, this, &setupSpeedM::clearLog);
    logLayout->addWidget(mailBtn);
    logLayout->addWidget(clearBtn);
    logLayout->addStretch(1);
    addRow(table, QStringLiteral("Save and send data"), logBox, 6);
    decimalBtn = new ui::SegmentedControl(segmentTitles({".", ","}));
    addRow(table, QStringLiteral("Decimal mark"), decimalBtn, 0);
    separatorBtn = new ui::SegmentedControl(segmentTitles({",", ";", "Tab"}));
    addRow(table, QStringLiteral("Field separator"), separatorBtn, 0);
    encloseBtn = new ui::SegmentedControl(segmentTitles({"None", "\" \""}));
    addRow(table, QStringLiteral("Enclose numbers in"), encloseBtn, 0);
    extensionBtn = new ui::SegmentedControl(segmentTitles({".csv", ".txt"}));
    addRow(table, QStringLiteral("File type"), extensionBtn, 0);
    table->addStretch(1);

    for (QLineEdit* field : {distField.data(), snapSpeedField.data()}) {
        connect(field, &QLineEdit::returnPressed, field, [field] { field->clearFocus(); });
        // editingFinished also comes when the field loses focus, so a text left by Tab or by a
        // click elsewhere is checked just like one ended with Return.
        connect(field, &QLineEdit::editingFinished, this, [this, field] { fieldEdited(field); });
    }

    // The settings as stored, else the meter's defaults (which are also the controls' first states).
    store::UserDefaults& defaults = kit::programDefaults();
    const auto stored = defaults.object(kSetupSpeedMKey);
    // Anything but a dictionary counts as not stored, and closeSetup then writes a proper record
    // even if the user changed nothing.
    storedSettings_ = stored && stored->is<store::Dictionary>();
    loaded_ = readSpeedMSet(stored);
    directionBar->setSelectedSegmentIndex(loaded_.direction);
    speedBar->setSelectedSegmentIndex(loaded_.speedIndex);
    fpsBar->setSelectedSegmentIndex(loaded_.fps);
    autoresetBtn->setChecked(loaded_.autoReset);
    voiceBtn->setChecked(loaded_.voice);
    snapBtn->setChecked(loaded_.saveSnap);
    slowBtn->setChecked(loaded_.slow);
    // The switch shows the link as it is, so leaving the screen keeps it.
    remoteCamBtn->setChecked(loaded_.remoteCam);
    kit::setUnitSlider(voiceSpeedSlider, loaded_.voiceSpeed);
    kit::setUnitSlider(sensSlider, loaded_.sensitivity);
    snapSpeedField->setText(q(loaded_.snapSpeed));
    snapSpeedLabel->setText(q(snapSpeedCaptionM(loaded_.speedIndex, false)));
    // Called by hand because QSlider emits valueChanged only when its value changes; a loaded
    // value equal to the slider's first position would leave the label empty.
    changeSens();

    // Stays empty without a readable record, which makes closeSetup store the format shown, even
    // if it was only the default.
    loadedExport_ = kit::readSetupExport(defaults.object(kit::kSetupExportKey));
    const kit::SetupExport shown = loadedExport_.value_or(
        text::usesDecimalComma() ? kit::SetupExport{1, 1, 0, 0} : kit::SetupExport{});
    decimalBtn->setSelectedSegmentIndex(kit::segmentIndex(shown.decimal, 2));
    separatorBtn->setSelectedSegmentIndex(kit::segmentIndex(shown.separator, 3));
    encloseBtn->setSelectedSegmentIndex(kit::segmentIndex(shown.enclosure, 2));
    extensionBtn->setSelectedSegmentIndex(kit::segmentIndex(shown.extension, 2));
}

void setupSpeedM::viewWillAppear() {
    if (navigator() != nullptr) {
        navigator()->setNavigationBarHidden(false);
        // The button is off while no screen is registered under that name, as it would lead
        // nowhere.
        measureBtn->setEnabled(navigator()->registry().isRegistered("measureDistM"));
    }
    // Also on the way back from the size-on-snapshot screen, which may have stored a distance.
    const auto stored = kit::programDefaults().object(kit::kDistDictKey);
    // These three are the baseline for closeSetup. They are taken anew on each appearance, so a
    // distance stored by the size-on-snapshot screen is shown here and not overwritten with the
    // older one. A distance typed but not yet stored is replaced by the record's.
    storedDistance_ = kit::readDistDictLeading(stored).has_value();
    loadedDistance_ = q(distanceFieldTextM(stored));
    loadedUnit_ = kit::distDictUnitIndex(stored);
    distField->setText(loadedDistance_);
    unitBar->setSelectedSegmentIndex(loadedUnit_);
}

SpeedMSet setupSpeedM::controls() const {
    // Starts from the loaded settings, so a member that no control sets keeps its loaded value and
    // does not make the comparison in closeSetup fail.
    SpeedMSet s = loaded_;
    s.direction = directionBar->selectedSegmentIndex();
    s.speedIndex = speedBar->selectedSegmentIndex();
    s.autoReset = autoresetBtn->isChecked();
    s.voice = voiceBtn->isChecked();
    // Both sliders go through sliderValue: a value rebuilt from the step could differ from the
    // loaded one in its last digits and look like a change.
    s.voiceSpeed = sliderValue(voiceSpeedSlider, loaded_.voiceSpeed);
    s.saveSnap = snapBtn->isChecked();
    s.snapSpeed = snapSpeedField->text().toStdString();
    s.sensitivity = sliderValue(sensSlider, loaded_.sensitivity);
    s.fps = fpsBar->selectedSegmentIndex();
    s.remoteCam = remoteCamBtn->isChecked();
    s.slow = slowBtn->isChecked();
    return s;
}

void setupSpeedM::closeSetup() {
    store::UserDefaults& defaults = kit::programDefaults();
    // A record the user did not change stays as stored, with its own value types.
    const SpeedMSet settings = controls();
    if (!storedSettings_ || settings != loaded_) defaults.set(kSetupSpeedMKey, store::Value(speedMSetRecord(settings)));

    const int unit = unitBar->selectedSegmentIndex();
    // A change of unit alone is enough: with "11.5" loaded in m and the bar moved to ft, the same
    // text is read again with unit 1 and stored.
    if (!storedDistance_ || distField->text() != loadedDistance_ || unit != loadedUnit_) {
        // The field may hold two distances, as in "11.5;13.2", so the parser returns a pair and
        // both go into the record.
        const TypedDistances typed = typedDistancesM(distField->text().toStdString(), unit);
        defaults.set(kit::kDistDictKey, store::Value(kit::distDictNumber(typed.distance, typed.distanceR, unit)));
    }

    const kit::SetupExport format{decimalBtn->selectedSegmentIndex(), separatorBtn->selectedSegmentIndex(),
                                  encloseBtn->selectedSegmentIndex(), extensionBtn->selectedSegmentIndex()};
    // Without a loaded record the first test decides, and loadedExport_ is not dereferenced.
    if (!loadedExport_ || format != *loadedExport_)
        defaults.set(kit::kSetupExportKey, store::Value(kit::setupExportRecord(format)));

    // Told after the records are written, so a delegate that reads them in fromSetUp() finds the
    // new values. It comes before popSelf(), while the screen is still in place.
    if (handover_.remoteDel != nullptr) handover_.remoteDel->fromSetUp();
    popSelf();
}

void setupSpeedM::fieldEdited(QLineEdit* field) {
    // The parser is told whether this is the snap speed field, since both fields share this
    // handler. Its answer has three independent parts: a corrected text, an alert and a request to
    // turn the snapshot switch on; each is applied only if present.
    const FieldEdit edit = endFieldEditing(field->text().toStdString(), field == snapSpeedField.data());
    if (edit.text) field->setText(q(*edit.text));
    if (edit.alert) kit_.showAlert(q(edit.alert->first), q(edit.alert->second));
    // Set, not clicked: the photo check of the switch does not run.
    if (edit.snapOn) snapBtn->setChecked(true);
}

void setupSpeedM::changeSpeedUnit() {
    snapSpeedLabel->setText(q(snapSpeedCaptionM(speedBar->selectedSegmentIndex(), true)));
}

void setupSpeedM::changeSens() { sensLabel->setText(q(kit::deciMal(kit::unitSliderValue(sensSlider), 2))); }

void setupSpeedM::changeVoiceSpeed() {
    // Speaks a sample speed, 52.5, at the rate just chosen, so the user hears the setting. It does
    // not depend on the voice switch, and the speaker is the shared one, so the sample can finish
    // after the screen closes.
    meterSpeaker().speak(kit::deciMal(52.5f, 1), kit::unitSliderValue(voiceSpeedSlider));
}

void setupSpeedM::setUpRemote() {
    // Without a delegate there is no link to switch; the box still changes, and its state is
    // stored on closing.
    if (handover_.remoteDel == nullptr) return;
    if (remoteCamBtn->isChecked()) handover_.remoteDel->connectCam();
    else handover_.remoteDel->tearDownMultipeer();
}

void setupSpeedM::changeFPS() {
    // Hands over the state of the slow switch, not the frame rate segment, which takes effect
    // through the stored record.
    if (handover_.remoteDel != nullptr) handover_.remoteDel->setFPS(slowBtn->isChecked());
}

void setupSpeedM::setConnectionText(const QString& text) {
    // A text that arrives before viewDidLoad has made the label, or after the label is gone, is
    // dropped.
    if (!connectionLabel.isNull()) connectionLabel->setText(text);
}

void setupSpeedM::changeSnap() {
    // Turning the switch off needs no photo access, so the check runs only when it is turned on.
    if (!snapBtn->isChecked()) return;
    services::PhotoLibrary& photos = meterPhotos();
    // The answer to the access request can come long after the screen has closed; the QPointer
    // turns null then, where a captured this would dangle.
    const QPointer<setupSpeedM> self(this);
    auto denied = [self] {
        if (!self.isNull())
            self->kit_.showAlert(QStringLiteral("Access to Photos denied"),
                                 QStringLiteral("Quorvex is not allowed to use the Photos library. \nGo to the "
                                                "Settings app, scroll (way) down to Quorvex and turn on 'Camera', "
                                                "'Microphone' and 'Photos'"));
    };
    switch (photos.access()) {
        case services::PhotoAccess::notDetermined:
            photos.requestAccess([self, denied](services::PhotoAccess answer) {
                // The answer may arrive on another thread, while alerts and the QPointer test
                // belong to the main one. The test runs inside the posted task, as the screen may
                // close while the task waits.
                dispatch::mainQueue().post([self, denied, answer] {
                    if (self.isNull()) return;
                    if (answer == services::PhotoAccess::authorized) self->checkAlbum();
                    else denied();
                });
            });
            break;
        case services::PhotoAccess::denied:
            denied();
            break;
        case services::PhotoAccess::authorized:
            checkAlbum();
            break;
        case services::PhotoAccess::restricted:
            break;
    }
}

void setupSpeedM::checkAlbum() {
    services::PhotoLibrary& photos = meterPhotos();
    // Reached from changeSnap only once access is authorized. Looking first keeps a second album
    // of the same title from being asked for each time the switch is turned on.
    if (!photos.albumExists(kit::kAlbumTitle)) photos.createAlbum(kit::kAlbumTitle, [](bool) {});
}

void setupSpeedM::sendMail() {
    store::UserDefaults& defaults = kit::programDefaults();
    // A log that cannot be loaded is mailed as an empty one; the system's decimal mark is used
    // here, not the one chosen on the screen.
    const std::string text =
        speedLogMailText(loadSpeedLog(defaults).value_or(std::vector<std::string>{}), text::usesDecimalComma());
    services::MailComposer& mail = kit::mailComposer();
    const auto cannotSend = [this](const std::string& why) {
        kit_.showAlert(QString::fromUtf8(kCannotSendMailTitle), QString::fromStdString(cannotSendMailText(why)));
    };
    std::string whyNot;
    // Asked before the file is written, so a machine that cannot send mail gets the alert and no
    // leftover attachment.
    if (!mail.canSendMail(&whyNot)) {
        cannotSend(whyNot);
        return;
    }
    // The attachment is a file of its own, in UTF-8 like the mail's text; ".csv" says what it is.
    const auto dir = store::AppPaths::temporaryDir();
    const std::string name = mailAttachmentName(kit::wallClockNow()) + ".csv";
    // Holds the reason for failure and is the success flag as well: it starts with the reason for
    // a missing folder, and only a successful write clears it. Past the check below, dir is
    // therefore known to be set and can be dereferenced.
    std::string why = "no temporary folder";
    if (dir) {
        if (const store::WriteResult written = store::writeFileAtomically(*dir / name, text, 0600); written) why.clear();
        else why = written.error;
    }
    if (!why.empty()) {
        kit_.showAlert(QStringLiteral("Could not create the file"), q(why));
        return;
    }
    services::MailDraft draft;
    draft.subject = kMailSubject;
    draft.body = setupMailBody(text);
    draft.attachment = *dir / name;
    // The composer can still fail after canSendMail agreed; whyNot is filled again and shown in
    // the same alert.
    if (!mail.compose(draft, &whyNot)) cannotSend(whyNot);
}

void setupSpeedM::clearLog() {
    ui::Alert alert{QStringLiteral("Delete Log"),
                    ui::StyledText{QStringLiteral("All your saved log data will be deleted."),
                                   kit::blackAlertTextStyle(), {}},
                    {{QStringLiteral("OK"), ui::ActionStyle::standard, [] { clearSpeedLog(kit::programDefaults()); }},
                     {QStringLiteral("Cancel"), ui::ActionStyle::standard, {}}}};
    ui::alerts().present(this, std::move(alert));
}

void setupSpeedM::showInfo(int tag) {
    // A tag without a text shows nothing.
    if (const auto info = setupSpeedMInfo(tag)) kit_.displayAlert(true, q(info->title), q(info->message));
}

}  // namespace meters
