/*
 * Builds the Live Speed settings form, fills it from two stored records and writes both back on
 * leaving. The settings record is loaded once in viewDidLoad, the distance record at each
 * viewWillAppear, together with a copy of what the fields then show. While the user edits, the
 * handlers only update captions, warnings and row heights; nothing is stored before goBack. There
 * the controls are turned back into a settings record, and the distances are compared with the
 * loaded copy to decide whether their record is kept, replaced or removed.
 */
#include "live/screens/live_setup.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVBoxLayout>
#include <algorithm>

#include "kit/widgets/settings_row.h"
#include "kit/number_texts.h"
#include "kit/widgets/translation_sheet.h"
#include "kit/widgets/widget_geometry.h"
#include "kit/dist_dict.h"
#include "live/live_setup_form.h"
#include "live/screens/measure_size.h"
#include "kit/widgets/program_services.h"
#include "kit/widgets/slider_value.h"
#include "platform/store/user_defaults.h"
#include "platform/text/locale.h"
#include "platform/text/plain_number.h"
#include "platform/ui/controls/segmented_control.h"
#include "platform/ui/navigator.h"

namespace live {

namespace {

// Captions take up to 230 points, less on a narrow window so the controls keep their room.
constexpr int kCaptionWidth = 230;
constexpr int kNarrowCaptionWidth = 100;

QString q(const std::string& s) { return QString::fromStdString(s); }

// Makes the small red reason line under a field. It starts hidden and its text stays fixed; the
// form's checks switch only its visibility.
QLabel* warningLabel(const char* text, QWidget* parent) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    QFont font = label->font();
    font.setPixelSize(11);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: #d32f2f;"));
    label->setWordWrap(true);  // a long reason wraps under its field instead of widening the row
    // Its place is kept while hidden, so the field above does not move under the typing hand.
    QSizePolicy policy = label->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    label->setSizePolicy(policy);
    label->setVisible(false);
    return label;
}

}  // namespace

LiveSetup::LiveSetup() { setWindowTitle(QStringLiteral("Setup")); }

void LiveSetup::setHandover(const Handover& h) { handover_ = h; }

void LiveSetup::resizeEvent(QResizeEvent* event) {
    ui::Screen::resizeEvent(event);
    layoutRows();
}

void LiveSetup::layoutRows() {
    // A resize can arrive before viewDidLoad has created the table, and there are no rows to size
    // then.
    if (table_.isNull()) return;
    // The rows are settings cells: centred on a wide window, with a third of the width beyond 568
    // points on each side.
    const int cellWidth = kit::centreSettingsTable(table_, width());
    // A fifth of the cell, held between 100 and 230 points: a cell of 400 gives 100 instead of 80,
    // one of 800 gives 160, and one of 1400 gives 230 instead of 280.
    const int caption = std::clamp(cellWidth / 5, kNarrowCaptionWidth, kCaptionWidth);
    for (const auto& label : captions_)
        if (!label.isNull()) label->setFixedWidth(caption);
}

// Puts a control into a captioned row and registers it for later: the label in captions_, whose
// width layoutRows sets, and the row in rows_ under its tag, for reloadRows. An infoTag of 0
// passes an empty function, so no help is tied to the row. captionLabel may be null when the
// caller never changes the caption.
QWidget* LiveSetup::addRow(QVBoxLayout* table, const QString& caption, QLabel** captionLabel, QWidget* control,
                           int infoTag, int rowTag) {
    const auto [row, label] =
        kit::settingsRow(caption, control, infoTag > 0 ? std::function<void()>([this, infoTag] { showInfo(infoTag); })
                                                       : std::function<void()>());
    captions_.push_back(label);
    if (captionLabel != nullptr) *captionLabel = label;
    table->addWidget(row);
    rows_.add(row, rowTag);
    return row;
}

void LiveSetup::viewDidLoad() {
    QVBoxLayout* table = kit::settingsTable(this, 8);
    table_ = table;

    // Distance: left-to-right field, right-to-left field and (in feet regions) the unit.
    // Under each field, the reason it is refused.
    auto* distBox = new QWidget;
    auto* distLayout = new QGridLayout(distBox);
    distLayout->setContentsMargins(0, 0, 0, 0);
    distLayout->setVerticalSpacing(1);
    distField = new QLineEdit(distBox);
    distField->setPlaceholderText(QStringLiteral("not set"));
    distFieldR = new QLineEdit(distBox);
    distFieldR->setPlaceholderText(QStringLiteral("from the right"));
    distUnitBtn = new ui::SegmentedControl({QStringLiteral("m"), QStringLiteral("ft")}, distBox);
    // Index 0 is metres and 1 is feet, an order that typedDistances and viewWillAppear rely on.
    // The control stays hidden unless the region check near the end of this method reveals it.
    distUnitBtn->setSelectedSegmentIndex(0);
    distUnitBtn->setVisible(false);
    distWarning = warningLabel(kDistanceRefused, distBox);
    distWarningR = warningLabel(kDistanceRRefused, distBox);
    distLayout->addWidget(distField, 0, 0);
    distLayout->addWidget(distFieldR, 0, 1);
    distLayout->addWidget(distUnitBtn, 0, 2);
    distLayout->addWidget(distWarning, 1, 0);
    distLayout->addWidget(distWarningR, 1, 1);
    distLayout->setColumnStretch(0, 1);
    distLayout->setColumnStretch(1, 1);
    connect(distField, &QLineEdit::textChanged, this, &LiveSetup::checkDistances);
    connect(distFieldR, &QLineEdit::textChanged, this, &LiveSetup::checkDistances);
    // A change of unit has to recheck both fields too, because acceptedDistanceText judges a text
    // together with its unit.
    connect(distUnitBtn, &ui::SegmentedControl::valueChanged, this, &LiveSetup::checkDistances);
    // addRow writes the new label here. The variable is reused for several rows, so each label has
    // to be copied to its member before the next call that passes it.
    QLabel* caption = nullptr;
    addRow(table, QStringLiteral("Distance (m)"), &caption, distBox, 2);
    distanceLabel = caption;

    measureBtn = new QPushButton(QStringLiteral("Measure"));
    connect(measureBtn, &QPushButton::clicked, this, &LiveSetup::showMeasure);
    addRow(table, QStringLiteral("Measure size"), nullptr, measureBtn, 3);

    speedUnitBtn = new ui::SegmentedControl({QStringLiteral("m/s"), QStringLiteral("km/h"), QStringLiteral("mph"),
                                             QStringLiteral("knot")});
    connect(speedUnitBtn, &ui::SegmentedControl::valueChanged, this, &LiveSetup::changeUnit);
    addRow(table, QStringLiteral("Speed unit"), nullptr, speedUnitBtn, 0);

    trackingBtn = new ui::SegmentedControl({QStringLiteral("Object"), QStringLiteral("Car"), QStringLiteral("Human")});
    connect(trackingBtn, &ui::SegmentedControl::valueChanged, this, &LiveSetup::changeTracking);
    addRow(table, QStringLiteral("Tracking mode"), &caption, trackingBtn, 1);
    trackingLabel = caption;

    lensBtn = new ui::SegmentedControl({QStringLiteral("Wide"), QStringLiteral("Normal"), QStringLiteral("Tele")});
    // Wide starts disabled and is enabled further down only when the handover reports a wide
    // camera. The segment order is the lens index stored in the settings.
    lensBtn->setSegmentEnabled(0, false);
    addRow(table, QStringLiteral("Camera lens"), nullptr, lensBtn, 6);

    autoresetBtn = new QCheckBox(QStringLiteral("On"));
    addRow(table, QStringLiteral("Auto-start"), nullptr, autoresetBtn, 4);

    auto* voiceBox = new QWidget;
    auto* voiceLayout = new QHBoxLayout(voiceBox);
    voiceLayout->setContentsMargins(0, 0, 0, 0);
    voiceBtn = new QCheckBox(QStringLiteral("On"), voiceBox);
    voiceSpeed = new QSlider(Qt::Horizontal, voiceBox);
    voiceSpeed->setToolTip(QStringLiteral("Speech rate"));
    voiceLayout->addWidget(voiceBtn);
    voiceLayout->addWidget(voiceSpeed, 1);
    addRow(table, QStringLiteral("Speak the speed"), nullptr, voiceBox, 0);

    snapBtn = new QCheckBox(QStringLiteral("On"));
    addRow(table, QStringLiteral("Save snapshot"), nullptr, snapBtn, 5);

    auto* snapSpeedBox = new QWidget;
    auto* snapSpeedLayout = new QVBoxLayout(snapSpeedBox);
    snapSpeedLayout->setContentsMargins(0, 0, 0, 0);
    snapSpeedLayout->setSpacing(1);
    snapSpeedField = new QLineEdit(snapSpeedBox);
    snapSpeedWarning = warningLabel(kSnapSpeedRefused, snapSpeedBox);
    snapSpeedLayout->addWidget(snapSpeedField);
    snapSpeedLayout->addWidget(snapSpeedWarning);
    // textChanged also fires for setText, so a stored limit is checked as soon as it is filled in
    // below, not only when the user types.
    connect(snapSpeedField, &QLineEdit::textChanged, this,
            [this] { snapSpeedWarning->setVisible(!snapSpeedReadable(snapSpeedField->text().toStdString())); });
    addRow(table, QStringLiteral("Only above speed"), &caption, snapSpeedBox, 0);
    snapSpeedLabel = caption;

    const kit::ValueSlider sens = kit::valueSlider();
    sensSlider = sens.slider;
    sensLabel = sens.value;
    connect(sensSlider, &QSlider::valueChanged, this, &LiveSetup::changeSens);
    // This row and the flicker row carry kObjectModeRowTag, so their height follows the tracking
    // mode through heightForRow. The other rows use the default tag 0.
    addRow(table, QStringLiteral("Sensitivity"), nullptr, sens.box, 7, kObjectModeRowTag);

    flickerBtn = new ui::SegmentedControl({QStringLiteral("Off"), QStringLiteral("50 Hz"), QStringLiteral("60 Hz")});
    addRow(table, QStringLiteral("Light flicker"), nullptr, flickerBtn, 8, kObjectModeRowTag);
    table->addStretch(1);

    // Return only gives up the focus; it stores nothing. The field is also the context of its
    // connection, so the captured pointer is not used once the field is gone.
    for (QLineEdit* field : {distField.data(), distFieldR.data(), snapSpeedField.data()})
        connect(field, &QLineEdit::returnPressed, field, [field] { field->clearFocus(); });

    // The settings record; without a readable one the defaults stay.
    readLiveSet(kit::programDefaults(), setUp_);
    // controlsFor translates the record into control positions, and goBack takes the opposite way
    // through liveSetFrom. A control added to the form needs a line in both places, or its value
    // is not shown or not stored.
    const LiveSetupControls c = controlsFor(setUp_);
    speedUnitBtn->setSelectedSegmentIndex(c.speedUnit);
    autoresetBtn->setChecked(c.autoReset);
    voiceBtn->setChecked(c.voice);
    kit::setUnitSlider(voiceSpeed, c.voiceSpeed);
    snapBtn->setChecked(c.snapShot);
    snapSpeedField->setText(q(c.snapSpeed));
    lensBtn->setSelectedSegmentIndex(c.lens);
    trackingBtn->setSelectedSegmentIndex(c.tracking);
    kit::setUnitSlider(sensSlider, c.sensitivity);
    flickerBtn->setSelectedSegmentIndex(c.flicker);

    // The caption is set here directly, so it matches the loaded unit whether or not selecting the
    // segment above raised valueChanged.
    snapSpeedLabel->setText(q(snapSpeedCaption(c.speedUnit)));
    // Called by hand because a slider emits valueChanged only when its value differs; a loaded
    // value equal to the initial one would leave the number beside it unset.
    changeSens();
    if (handover_.hasWide) lensBtn->setSegmentEnabled(0, true);
    // trackingCaption may return no text, and the caption made in addRow then stays.
    if (auto text = trackingCaption(c.tracking, handover_.newDevice)) trackingLabel->setText(q(*text));
    // Where feet are offered, the unit moves from the caption to the segmented control, so the
    // "(m)" has to leave the caption.
    if (offersFeet(regionCode(text::currentLocale()))) {
        distUnitBtn->setVisible(true);
        distanceLabel->setText(QStringLiteral("Distance to the object"));
    }
    // Comes after the tracking mode has been selected, since heightForRow reads the mode from
    // trackingBtn.
    reloadRows();
}

// Runs at each appearance, also on the way back from the measuring screen, so a distance stored in
// the meantime shows up. The other settings are not reloaded here.
void LiveSetup::viewWillAppear() {
    if (navigator() != nullptr) navigator()->setNavigationBarHidden(false);
    const auto stored = kit::programDefaults().object(kit::kDistDictKey);
    // No distance stored (or 0, which the other modes store for none): the field stays empty, and a
    // measurement says that no distance is set.
    std::string distance = kit::distDictFieldText(stored, "distance");
    if (text::readDouble(distance) == 0.0) distance.clear();
    distField->setText(q(distance));
    const auto fields = kit::readDistDictLive(stored);
    // Without a readable record the right-to-left field and the unit keep what they hold.
    if (fields) {
        // A missing value, 0 or a negative one means no separate right-to-left distance, and the
        // field is emptied.
        const bool right = fields->distanceR && *fields->distanceR > 0;
        distFieldR->setText(right ? q(kit::distDictFieldText(stored, "distanceR")) : QString());
        distUnitBtn->setSelectedSegmentIndex(fields->feet ? 1 : 0);
    }
    // Taken from the controls and not from the store, so goBack compares shown text with shown
    // text. It has to follow the filling of both fields and the unit, or an unedited form would
    // look edited.
    loadedDistances_ = typedDistances();
    // Needed besides the signals, because setText with an unchanged text emits none.
    checkDistances();
}

// Reads both fields and the unit as they stand, unchecked. Any index other than 1 counts as
// metres.
DistanceRow LiveSetup::typedDistances() const {
    return {distField->text().toStdString(), distFieldR->text().toStdString(),
            distUnitBtn->selectedSegmentIndex() == 1 ? 1 : 0};
}

// Only shows or hides the two reasons; a refused text stays in its field and is dealt with in
// goBack. The last argument is true for the right-to-left field, which is judged separately from
// the first.
void LiveSetup::checkDistances() {
    const DistanceRow typed = typedDistances();
    distWarning->setVisible(!acceptedDistanceText(typed.distance, typed.unit, false));
    distWarningR->setVisible(!acceptedDistanceText(typed.distanceR, typed.unit, true));
}

// Changes the caption alone; the number typed as the limit stays as it is.
void LiveSetup::changeUnit() { snapSpeedLabel->setText(q(snapSpeedCaption(speedUnitBtn->selectedSegmentIndex()))); }

void LiveSetup::changeSens() { sensLabel->setText(q(kit::formatNumber(2, kit::unitSliderValue(sensSlider)))); }

void LiveSetup::changeTracking() {
    // The caption is replaced only when the mode has one of its own, but the rows are reloaded in
    // either case, because their height depends on the mode.
    if (auto text = trackingCaption(trackingBtn->selectedSegmentIndex(), handover_.newDevice))
        trackingLabel->setText(q(*text));
    reloadRows();
}

int LiveSetup::heightForRow(int rowTag) const { return rowHeight(rowTag, trackingBtn->selectedSegmentIndex()); }

void LiveSetup::reloadRows() {
    rows_.reload([this](int tag) { return heightForRow(tag); });
}

// The tag is the infoTag given to addRow, for example 6 for the camera lens and 8 for light
// flicker. The text can differ with newDevice from the handover.
void LiveSetup::showInfo(int tag) {
    const InfoText info = liveSetupInfo(tag, handover_.newDevice);
    kit::showTranslatableAlert(this, q(info.title), q(info.message), true);
}

void LiveSetup::showMeasure() { performTransition("showLiveMeasure", MeasureSize::Handover{handover_.camFov}); }

// Both records have to be written before popSelf, because the Live Speed screen applies the
// settings when it appears again.
void LiveSetup::goBack() {
    LiveSetupControls c;
    c.speedUnit = speedUnitBtn->selectedSegmentIndex();
    c.autoReset = autoresetBtn->isChecked();
    c.voice = voiceBtn->isChecked();
    c.snapShot = snapBtn->isChecked();
    c.voiceSpeed = kit::unitSliderValue(voiceSpeed);
    c.sensitivity = kit::unitSliderValue(sensSlider);
    c.lens = lensBtn->selectedSegmentIndex();
    c.tracking = trackingBtn->selectedSegmentIndex();
    c.flicker = flickerBtn->selectedSegmentIndex();
    c.snapSpeed = snapSpeedField->text().toStdString();
    setUp_ = liveSetFrom(c);

    store::UserDefaults& defaults = kit::programDefaults();
    writeLiveSet(defaults, setUp_);
    // An untouched distance stays as stored, to its last digit: the field shows it rounded.
    const DistanceRow typed = typedDistances();
    // An empty distance does not count as untouched, even if it was empty on loading, so it goes
    // through distanceRowToStore.
    const bool untouched = typed == loadedDistances_ && !typed.distance.empty();
    if (!untouched) {
        // The loaded row goes along so that a refused field can fall back on it. When no row comes
        // back, the stored record is removed.
        if (const auto row = distanceRowToStore(typed, loadedDistances_))
            defaults.set(kit::kDistDictKey, store::Value(kit::distDictText(row->distance, row->distanceR, row->unit)));
        else
            defaults.remove(kit::kDistDictKey);
    }
    popSelf();
}

}  // namespace live
