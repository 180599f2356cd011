/*
 * Builds the settings table, fills it from the stored record, and on leaving turns the controls
 * back into a record. viewDidLoad creates the controls first, then loads the record and keeps
 * three baselines (loaded_, loadedDistanceText_ and shownMode_) against which later changes are
 * judged. The selected role decides which rows have a height and what the link behind remoteDel_
 * is told to do; the link answers through displaySync. Both ways out of the screen run through
 * goBack, so the record is stored in one place.
 */
#include "meters/screens/setup_speed_r.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "kit/widgets/program_services.h"
#include "meters/screens/speed_r_delegate.h"
#include "platform/store/user_defaults.h"
#include "platform/ui/controls/segmented_control.h"
#include "platform/ui/main_window.h"
#include "platform/ui/navigator.h"
#include "platform/ui/scene_registry.h"

namespace meters {

namespace {

// These numbers serve both as enum values and as segment indexes, so the titles given to
// startModeBar must stay in the order of TimingMode: selectedMode casts the index straight back.
constexpr int kModeNone = static_cast<int>(TimingMode::none);
constexpr int kModeStartSender = static_cast<int>(TimingMode::startSender);
constexpr int kModeSpeedMeter = static_cast<int>(TimingMode::diravErovi);

}  // namespace

setupSpeedR::setupSpeedR() : kit_(this) { setWindowTitle(QStringLiteral("Setup")); }

// An infoTag of 0 passes an empty function, so the row gets no info action. The row is registered
// under its rowTag, which is what lets reloadRows set its height later; a row added to the table
// alone would not follow the role.
void setupSpeedR::addRow(QVBoxLayout* table, const QString& caption, QWidget* control, int infoTag, int rowTag) {
    auto info = infoTag > 0 ? std::function<void()>([this, infoTag] { showInfo(infoTag); }) : std::function<void()>();
    QWidget* row = kit::settingsRow(caption, control, std::move(info)).row;
    table->addWidget(row);
    rows_.add(row, rowTag);
}

void setupSpeedR::viewDidLoad() {
    QVBoxLayout* table = kit::settingsTable(this, 8);
    table_ = table;

    startModeBar = new ui::SegmentedControl({QStringLiteral("None"), QStringLiteral("Start Sender"), QStringLiteral("Finish Timer")});
    startModeBar->setSelectedSegmentIndex(kModeNone);
    connect(startModeBar, &ui::SegmentedControl::valueChanged, this, &setupSpeedR::changeMode);
    addRow(table, QStringLiteral("This device is the"), startModeBar, 1, kSetupRowAlways);

    // The distance in its entry unit, and under it the reason a typed distance is refused.
    auto* distBox = new QWidget;
    auto* distLayout = new QGridLayout(distBox);
    distLayout->setContentsMargins(0, 0, 0, 0);
    distLayout->setVerticalSpacing(1);
    distField = new QLineEdit(distBox);
    distField->setPlaceholderText(QStringLiteral("not set"));
    distunitBtn = new ui::SegmentedControl({QStringLiteral("m"), QStringLiteral("ft")}, distBox);
    distunitBtn->setSelectedSegmentIndex(0);
    distWarning = new QLabel(QString::fromUtf8(kRemoteDistanceRefused), distBox);
    distWarning->setStyleSheet(QStringLiteral("color: #d32f2f; font-size: 11px;"));
    distWarning->setWordWrap(true);
    distLayout->addWidget(distField, 0, 0);
    distLayout->addWidget(distunitBtn, 0, 1);
    distLayout->addWidget(distWarning, 1, 0, 1, 2);
    distLayout->setColumnStretch(0, 1);
    connect(distField, &QLineEdit::textChanged, this, &setupSpeedR::checkDistance);
    connect(distunitBtn, &ui::SegmentedControl::valueChanged, this, &setupSpeedR::checkDistance);
    // Return only gives up the focus; the distance itself is read from the field when the screen
    // is left. The field is also the connection's context, so the captured pointer cannot outlive
    // it.
    connect(distField, &QLineEdit::returnPressed, distField, [field = distField] { field->clearFocus(); });
    addRow(table, QStringLiteral("Distance between the devices"), distBox, 3, kSetupRowMeter);

    QStringList units;
    // The segments follow the order of kSpeedUnits, because the segment index itself is what the
    // record holds as speedUnit.
    for (const SpeedUnit& unit : kSpeedUnits) units << QString::fromUtf8(unit.text).trimmed();
    speedUnitBtn = new ui::SegmentedControl(units);
    speedUnitBtn->setSelectedSegmentIndex(0);
    addRow(table, QStringLiteral("Speed unit"), speedUnitBtn, 0, kSetupRowMeter);

    snapBtn = new QCheckBox(QStringLiteral("On"));
    addRow(table, QStringLiteral("Save snap shot"), snapBtn, 4, kSetupRowMeter);
    autoresetBtn = new QCheckBox(QStringLiteral("On"));
    addRow(table, QStringLiteral("Auto reset"), autoresetBtn, 2, kSetupRowMeter);

    // The clock synchronisation with the Start Sender.
    auto* syncBox = new QWidget;
    auto* syncLayout = new QGridLayout(syncBox);
    syncLayout->setContentsMargins(0, 0, 0, 0);
    syncText = new QLabel(QStringLiteral("Choose the Finish Timer role to find the Start Sender"), syncBox);
    syncText->setWordWrap(true);
    syncText->setStyleSheet(QStringLiteral("font-size: 12px;"));  // three lines fit the row
    syncProg = new QProgressBar(syncBox);
    syncProg->setRange(0, 1000);
    syncProg->setTextVisible(false);
    syncProg->setFixedHeight(6);
    syncBtn = new QPushButton(QStringLiteral("Synchronize"), syncBox);
    connect(syncBtn, &QPushButton::clicked, this, &setupSpeedR::startSynchro);
    syncLayout->addWidget(syncText, 0, 0);
    syncLayout->addWidget(syncBtn, 0, 1);
    syncLayout->addWidget(syncProg, 1, 0, 1, 2);
    syncLayout->setColumnStretch(0, 1);
    addRow(table, QStringLiteral("Clock synchronization"), syncBox, 0, kSetupRowSync);
    // Starts with an empty bar and a disabled button: synchronizing becomes possible when a later
    // displaySync call passes true for canSync.
    displaySync(syncText->text(), 0, false);
    table->addStretch(1);

    // Without a record the controls stay as laid out above.
    store::UserDefaults& defaults = kit::programDefaults();
    if (defaults.contains(kSetSpeedRemoteKey)) {
        loaded_ = readSetSpeedRemote(defaults.object(kSetSpeedRemoteKey));
        startModeBar->setSelectedSegmentIndex(static_cast<int>(loaded_.mode));
        distunitBtn->setSelectedSegmentIndex(loaded_.distUnit);
        speedUnitBtn->setSelectedSegmentIndex(loaded_.speedUnit);
        snapBtn->setChecked(loaded_.snapShot);
        autoresetBtn->setChecked(loaded_.autoReset);
    }
    // The text as first shown is kept, because goBack gives it to settingsToStore together with
    // the text found at leaving. Without a record it is made from the defaults in loaded_.
    loadedDistanceText_ = remoteDistanceFieldText(loaded_.distance, loaded_.distUnit);
    distField->setText(QString::fromStdString(loadedDistanceText_));
    // Taken after the record has set the segment, so that choosing the loaded role again counts as
    // no change. The calls below then bring the warning and the row heights in line with the
    // loaded values.
    shownMode_ = startModeBar->selectedSegmentIndex();
    checkDistance();
    reloadRows();
    kit::centreSettingsTable(table_, width());
}

void setupSpeedR::resizeEvent(QResizeEvent* event) {
    ui::Screen::resizeEvent(event);
    // A resize can come before viewDidLoad has made the table, and then there is nothing to
    // centre.
    if (!table_.isNull()) kit::centreSettingsTable(table_, width());
}

void setupSpeedR::viewWillAppear() {
    if (navigator() != nullptr) navigator()->setNavigationBarHidden(false);
}

// An index outside the enum's range, such as -1, reads as no role instead of being cast to an
// invalid value.
TimingMode setupSpeedR::selectedMode() const {
    const int i = startModeBar->selectedSegmentIndex();
    return i >= kModeNone && i <= kModeSpeedMeter ? static_cast<TimingMode>(i) : TimingMode::none;
}

void setupSpeedR::displaySync(const QString& text, double progress, bool canSync) {
    loadIfNeeded();  // the link may write before the screen is shown
    syncText->setText(text);
    // The bar runs in thousandths: a progress of 0.4567 shows as 457, and 1.2 is clamped to 1 and
    // shows as 1000.
    syncProg->setValue(static_cast<int>(std::lround(std::clamp(progress, 0.0, 1.0) * 1000)));
    syncBtn->setEnabled(canSync);
}

// Acts once for each real change of role. The new mode is noted and the rows are resized before
// the link is called, so the rows for the role are already in place when the link starts to
// report. From the first change on, the segment for no role is titled Reset, since choosing it now
// ends the link.
void setupSpeedR::changeMode() {
    const int mode = startModeBar->selectedSegmentIndex();
    if (mode == shownMode_) return;  // the segment that was selected already: no change
    shownMode_ = mode;
    startModeBar->setTitleForSegment(kModeNone, QStringLiteral("Reset"));
    reloadRows();
    switch (mode) {
        case kModeStartSender:
            // The Divad E screen takes the role as it comes on screen with the stored record.
            goBack();
            return;
        case kModeSpeedMeter:
            searchForStartSender();
            return;
        default:
            // Without a handover there is no link, and the change of role then affects the table
            // alone.
            if (remoteDel_ != nullptr) remoteDel_->tearDownMultipeer();
            return;
    }
}

// The text is set before setUpPP, so that anything the link writes during that call replaces it
// and is not overwritten.
void setupSpeedR::searchForStartSender() {
    syncText->setText(QStringLiteral("Searching for Start Sender"));
    if (remoteDel_ != nullptr) remoteDel_->setUpPP();
}

void setupSpeedR::startSynchro() {
    if (remoteDel_ != nullptr) remoteDel_->startSync();
}

// The height depends on the role as well as on the tag and the device, so reloadRows has to run
// after each change of role.
int setupSpeedR::heightForRow(int rowTag) const {
    return setupSpeedRRowHeight(rowTag, selectedMode(), ui::idiom() == ui::Idiom::pad);
}

bool setupSpeedR::isRowShown(int rowTag) const { return rows_.isShown(rowTag, this); }

void setupSpeedR::reloadRows() {
    rows_.reload([this](int tag) { return heightForRow(tag); });
}

// Runs on changes of the text and of the unit, because the check takes both. It only shows or
// hides the warning; the typed text is left as it is.
void setupSpeedR::checkDistance() {
    const int unit = distunitBtn->selectedSegmentIndex() == 1 ? 1 : 0;
    distWarning->setVisible(!typedRemoteDistance(distField->text().toStdString(), unit));
}

// A tag without an info text shows nothing.
void setupSpeedR::showInfo(int tag) {
    if (const auto info = setupSpeedRInfo(tag))
        kit_.displayAlert(true, QString::fromUtf8(info->title), QString::fromUtf8(info->message));
}

// Collects the controls into a form, lets settingsToStore build the record from it and from the
// loaded baselines, and pops. Storing has to come before the pop, because the screen underneath
// takes its role from the stored record when it appears again.
void setupSpeedR::goBack() {
    SetupSpeedRForm form;
    form.controls.mode = selectedMode();
    form.controls.distUnit = distunitBtn->selectedSegmentIndex() == 1 ? 1 : 0;
    const int speedUnit = speedUnitBtn->selectedSegmentIndex();
    // An index outside 0 to kTimingUnitCount - 1 is stored as 0, so the record never gets a unit
    // index beyond the table from this screen.
    form.controls.speedUnit = speedUnit >= 0 && speedUnit < kTimingUnitCount ? speedUnit : 0;
    form.controls.snapShot = snapBtn->isChecked();
    form.controls.autoReset = autoresetBtn->isChecked();
    form.distanceText = distField->text().toStdString();
    const SpeedRSettings record = settingsToStore(form, loaded_, loadedDistanceText_);
    // Opening and leaving the screen without a change leaves the stored record as it was.
    if (record != loaded_) kit::programDefaults().set(kSetSpeedRemoteKey, store::Value(setupSpeedRRecord(record)));
    popSelf();
}

void registerSetupSpeedR(ui::SceneRegistry& registry) { registry.registerScene<setupSpeedR>("setupSpeedR"); }

}  // namespace meters
