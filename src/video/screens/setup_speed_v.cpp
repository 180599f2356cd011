/*
 * Builds the settings form, fills it from the stored defaults and writes it back on leaving.
 * viewDidLoad creates the rows once and loads the unit, tracker and export choices. viewWillAppear
 * refills distance, view angle and frame rate at each appearance and remembers what it showed, and
 * goBack uses those remembered values when it reads the fields again. Until goBack runs, an edit
 * lives only in its control.
 */
#include "video/screens/setup_speed_v.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "kit/widgets/settings_row.h"
#include "kit/widgets/program_services.h"
#include "kit/dist_dict.h"
#include "kit/view_angle.h"
#include "platform/store/user_defaults.h"
#include "platform/text/locale.h"
#include "platform/ui/controls/segmented_control.h"
#include "platform/ui/navigator.h"
#include "kit/setup_export.h"
#include "video/setup_speed_v_form.h"
#include "video/video_records.h"

namespace video {

namespace {


QStringList titles(std::initializer_list<const char*> texts) {
    QStringList list;
    for (const char* t : texts) list << QString::fromUtf8(t);
    return list;
}

}  // namespace

setupSpeedV::setupSpeedV() : kit_(this) { setWindowTitle(QStringLiteral("Setup")); }

// Wraps the control in a captioned row, adds it to the table and registers it under rowTag for
// reLoad. An infoTag above 0 gives the row a callback into showInfo; 0 passes an empty function.
// The cast yields null when the control is not itself a segmented control, such as a box around a
// field, so those callers ignore the result.
ui::SegmentedControl* setupSpeedV::addRow(QVBoxLayout* table, const QString& caption, QWidget* control, int infoTag,
                                          int rowTag) {
    QWidget* row =
        kit::settingsRow(caption, control, infoTag > 0 ? std::function<void()>([this, infoTag] { showInfo(infoTag); })
                                                       : std::function<void()>())
            .row;
    table->addWidget(row);
    rows_.add(row, rowTag);
    return qobject_cast<ui::SegmentedControl*>(control);
}

void setupSpeedV::viewDidLoad() {
    QVBoxLayout* table = kit::settingsTable(this, 0);

    kit::addSettingsSection(table, QStringLiteral("Measuring"));
    speedBar = addRow(table, QStringLiteral("Speed unit"),
                      new ui::SegmentedControl(titles({"m/s", "km/h", "mph", "ft/s", "knot"})), 0);
    speedBar->setSelectedSegmentIndex(0);

    auto* distBox = new QWidget;
    auto* distLayout = new QHBoxLayout(distBox);
    distLayout->setContentsMargins(0, 0, 0, 0);
    distField = new QLineEdit(distBox);
    distField->setPlaceholderText(QStringLiteral("distance"));
    unitBar = new ui::SegmentedControl(titles({"m", "ft"}), distBox);
    unitBar->setSelectedSegmentIndex(0);
    distLayout->addWidget(distField, 1);
    distLayout->addWidget(unitBar);
    addRow(table, QStringLiteral("Distance"), distBox, 21);
    // Return only ends the editing; nothing is stored here. The field is also the context object,
    // so the connection ends with it.
    connect(distField, &QLineEdit::returnPressed, distField, [field = distField] { field->clearFocus(); });

    // A figure of the movie's: a field with its unit after it.
    auto figureRow = [&](const QString& caption, const QString& placeholder, const QString& unit, int infoTag) {
        auto* box = new QWidget;
        auto* layout = new QHBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* field = new QLineEdit(box);
        field->setPlaceholderText(placeholder);
        layout->addWidget(field, 1);
        layout->addWidget(new QLabel(unit, box));
        addRow(table, caption, box, infoTag);
        connect(field, &QLineEdit::returnPressed, field, [field] { field->clearFocus(); });
        // The row holds the box, so addRow has nothing useful to return here; the caller needs the
        // field itself for its outlet.
        return field;
    };
    viewAngleField = figureRow(QStringLiteral("View angle of the movie"), QStringLiteral("degrees"),
                               QStringLiteral("\u00b0 across the picture"), 25);
    captureRateField = figureRow(QStringLiteral("Frame rate the movie was filmed at"), QStringLiteral("frames a second"),
                                 QStringLiteral("fps (slow motion: the camera's rate)"), 0);

    measureBtn = new QPushButton(QStringLiteral("Measure size"));
    connect(measureBtn, &QPushButton::clicked, this, [this] { showScene("measureDistV"); });
    addRow(table, QStringLiteral("Distance from the object's size"), measureBtn, 22);

    kit::addSettingsSection(table, QStringLiteral("Tracking"));
    trackingModeBtn = addRow(table, QStringLiteral("Tracking mode"),
                             new ui::SegmentedControl(titles({kTrackerNames[0], kTrackerNames[1], kTrackerNames[2]})), 23);
    // Chosen before the signal is connected, so it cannot reach reLoad while the confidence row
    // does not exist yet.
    trackingModeBtn->setSelectedSegmentIndex(0);
    connect(trackingModeBtn, &ui::SegmentedControl::valueChanged, this, &setupSpeedV::reLoad);
    // The one row with a tag of its own; the others share tag 0. heightForRow passes the tag on
    // with the chosen tracker, which is how this row can follow the tracking mode.
    confidenceBtn = addRow(table, QStringLiteral("Minimum confidence"),
                           new ui::SegmentedControl(titles({"0.2", "0.4", "0.6", "0.8", "1.0"})), 24, kVisionRowTag);
    confidenceBtn->setSelectedSegmentIndex(1);

    kit::addSettingsSection(table, QStringLiteral("Export format"));
    decimalBtn = addRow(table, QStringLiteral("Decimal mark"), new ui::SegmentedControl(titles({".", ","})), 0);
    separatorBtn = addRow(table, QStringLiteral("Field separator"),
                          new ui::SegmentedControl(titles({",", ";", "Tab"})), 0);
    encloseBtn = addRow(table, QStringLiteral("Enclose numbers in"),
                        new ui::SegmentedControl(titles({"None", "\" \""})), 0);
    extensionBtn = addRow(table, QStringLiteral("File type"), new ui::SegmentedControl(titles({".csv", ".txt"})), 0);
    // These first segments stand when there is neither a stored export record nor a locale with a
    // decimal comma.
    for (ui::SegmentedControl* c : {decimalBtn.data(), separatorBtn.data(), encloseBtn.data(), extensionBtn.data()})
        c->setSelectedSegmentIndex(0);
    table->addStretch(1);

    store::UserDefaults& defaults = kit::programDefaults();
    trackingModeBtn->setSegmentEnabled(0, true);
    // A missing value, or one that is not a dictionary, leaves the presets above in place: m/s,
    // the first tracker and 0.4.
    if (const auto stored = defaults.object(kSetSpeedVKey); stored && stored->is<store::Dictionary>()) {
        const SetSpeedV s = readSetSpeedV(stored);
        speedBar->setSelectedSegmentIndex(s.speedIndex);
        confidenceBtn->setSelectedSegmentIndex(confidenceSegment(s.confidence));
        trackingModeBtn->setSelectedSegmentIndex(s.trackingMode);
    }
    if (const auto f = kit::readSetupExport(defaults.object(kit::kSetupExportKey))) {
        // The second argument is the number of segments in the control, so adding a segment above
        // means raising its count here too.
        decimalBtn->setSelectedSegmentIndex(kit::segmentIndex(f->decimal, 2));
        separatorBtn->setSelectedSegmentIndex(kit::segmentIndex(f->separator, 3));
        encloseBtn->setSelectedSegmentIndex(kit::segmentIndex(f->enclosure, 2));
        extensionBtn->setSelectedSegmentIndex(kit::segmentIndex(f->extension, 2));
    } else if (text::usesDecimalComma()) {
        // A comma cannot be both decimal mark and separator, so index 1 picks "," for the mark and
        // ";" for the separator: 3,5;4,2 stays two fields.
        decimalBtn->setSelectedSegmentIndex(1);
        separatorBtn->setSelectedSegmentIndex(1);
    }
    // Called directly once the stored tracker is in place, so the first layout does not depend on
    // whether the setters emit valueChanged.
    reLoad();
}

void setupSpeedV::viewWillAppear() {
    if (navigator() != nullptr) {
        navigator()->setNavigationBarHidden(false);
        // Visibly off while the size-measuring screen is not part of this build.
        measureBtn->setEnabled(navigator()->registry().isRegistered("measureDistV"));
    }
    // Also on the way back from the size-measuring screen, which may have stored a new distance.
    const auto fields = kit::readDistDictLeading(kit::programDefaults().object(kit::kDistDictKey));
    // A missing record and a record without a distance both count as 0, and without a record the
    // unit falls back to metres.
    const double distance = fields && fields->distance ? *fields->distance : 0;
    // goBack gives this to typedDistance together with the field's text.
    loadedDistance_ = static_cast<float>(distance);
    distField->setText(QString::fromStdString(distanceFieldText(distance)));
    unitBar->setSelectedSegmentIndex(fields && fields->feet ? 1 : 0);
    // "currFOV" holds the view angle of the movie under analysis.
    loadedViewAngle_ = QString::fromStdString(
        viewAngleFieldText(kit::viewAngleOf(kit::programDefaults().floatValue(kCurrFovKey))));
    // The default holds a factor, which viewAngleOf turns into the degrees shown. The text is
    // remembered rather than the number, so goBack can tell an edited field by comparing strings.
    viewAngleField->setText(loadedViewAngle_);
    // And "captureFPS" the rate it was filmed at.
    loadedCaptureRate_ =
        QString::fromStdString(captureRateFieldText(kit::programDefaults().floatValue(kCaptureFpsKey)));
    captureRateField->setText(loadedCaptureRate_);
}

// Reads the tracker selected at the moment of the call, so a new choice shows only after reLoad
// has asked again.
int setupSpeedV::heightForRow(int rowTag) const { return setupRowHeight(rowTag, trackingModeBtn->selectedSegmentIndex()); }

bool setupSpeedV::isRowShown(int rowTag) const { return rows_.isShown(rowTag, this); }

void setupSpeedV::reLoad() {
    rows_.reload([this](int tag) { return heightForRow(tag); });
}

void setupSpeedV::showInfo(int tag) {
    // A tag without an entry opens nothing. The rows above use 21 to 25.
    if (const auto info = setupSpeedVInfo(tag))
        kit_.displayAlert(true, QString::fromStdString(info->title), QString::fromStdString(info->message));
}

// Reads the controls, stores what they hold and pops last, since the controls belong to this
// screen.
void setupSpeedV::goBack() {
    store::UserDefaults& defaults = kit::programDefaults();
    SetSpeedV s;
    s.speedIndex = speedBar->selectedSegmentIndex();
    s.trackingMode = trackingModeBtn->selectedSegmentIndex();
    s.confidence = confidenceFor(confidenceBtn->selectedSegmentIndex());
    defaults.set(kSetSpeedVKey, store::Value(setSpeedVRecord(s)));
    const float distance = typedDistance(distField->text().toStdString(), loadedDistance_);
    // Unit index 1 means feet, matching how viewWillAppear selects the segment.
    defaults.set(kit::kDistDictKey, store::Value(kit::distDictNumber(distance, 0, unitBar->selectedSegmentIndex())));
    // Only a changed angle is stored: the field's rounding never moves the movie's.
    if (viewAngleField->text() != loadedViewAngle_)
        if (const auto angle = typedViewAngle(viewAngleField->text().toStdString()))
            defaults.set(kCurrFovKey, store::Value(static_cast<float>(kit::fovFactor(*angle, 1))));
    // The same rule as for the angle: unchanged text, or text that typedCaptureRate gives no rate
    // for, leaves the stored value alone.
    if (captureRateField->text() != loadedCaptureRate_)
        if (const auto rate = typedCaptureRate(captureRateField->text().toStdString()))
            defaults.set(kCaptureFpsKey, store::Value(static_cast<float>(*rate)));
    // The record holds segment indexes, not the characters. Reordering the titles in viewDidLoad
    // would therefore change the meaning of records already stored.
    defaults.set(kit::kSetupExportKey,
                 store::Value(kit::setupExportRecord({decimalBtn->selectedSegmentIndex(), separatorBtn->selectedSegmentIndex(),
                                                 encloseBtn->selectedSegmentIndex(),
                                                 extensionBtn->selectedSegmentIndex()})));
    popSelf();
}

}  // namespace video
