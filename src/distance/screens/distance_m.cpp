/*
 * Turns location fixes and pin drags into a ground distance between two points. Fixes flow from
 * the position source through locationUpdate into the pin model, which decides when the map is
 * centred and the pins appear. A drag goes the other way, from the map canvas into the model, and
 * its end writes the distance to the label and opens saving. The canvas numbers the pins from 0
 * and the model from 1, so the handlers between them shift by one. The unit is not kept in a
 * field: it is read from the segmented control whenever a distance is shown or saved.
 */
#include "distance/screens/distance_m.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "distance/distance_record.h"
#include "distance/length_units.h"
#include "distance/screens/tool_services.h"
#include "distance/screens/tool_widgets.h"
#include "kit/number_texts.h"
#include "platform/core/xdg_dirs.h"
#include "platform/dispatch/main_queue.h"
#include "platform/services/position_source.h"
#include "platform/settings/platform_settings.h"
#include "platform/store/user_defaults.h"
#include "platform/ui/controls/segmented_control.h"
#include "platform/ui/map_canvas.h"
#include "platform/ui/navigator.h"

namespace distance {

namespace {

constexpr const char* kMapHintTitle = "Distance Map";
constexpr const char* kMapHintText =
    "The distance is measured between the two pins. Drag one pin to where you are standing and the other to the "
    "target. Use the Sat image for more details. \nSee the Guide for more info.";

constexpr const char* kNoPositionTitle = "No position";
constexpr const char* kNoPositionText =
    "No position has come from this computer yet. Give Quorvex one in its platform settings "
    "(platform.json in the Quorvex configuration folder): latitude and longitude, or nmea_source with a GPS "
    "receiver's NMEA device or file. QUORVEX_LATITUDE and QUORVEX_LONGITUDE set one for a single run.";

}  // namespace

// Only the title and the kit are set here; the child widgets stay null until viewDidLoad has run.
distanceM::distanceM() : kit_(this) { setWindowTitle(QStringLiteral("Map")); }

// Stops the source for exits that don't go through gotoMenu, so after gotoMenu it is stopped a
// second time. position_ is null when the tool services offer no position factory. The destructor
// is defined here because the header only forward-declares PositionSource, and unique_ptr needs
// the complete type to delete it.
distanceM::~distanceM() {
    if (position_) position_->stop();
}

void distanceM::viewDidLoad() {
    store::UserDefaults& defaults = toolDefaults();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = overlayBar(this);
    auto* top = new QHBoxLayout(bar);
    top->setContentsMargins(12, 8, 12, 8);
    auto* back = barButton(QStringLiteral("Menu"), bar);
    connect(back, &QPushButton::clicked, this, &distanceM::gotoMenu);
    top->addWidget(back);
    top->addSpacing(16);
    unitBtn = unitControl(storedUnitIndex(defaults), bar);
    top->addWidget(unitBtn);
    top->addSpacing(12);
    mapTypeBtn = new ui::SegmentedControl({QStringLiteral("Map"), QStringLiteral("Sat")}, bar);
    mapTypeBtn->setFixedWidth(120);
    mapTypeBtn->setSelectedSegmentIndex(0);
    // The Sat segment can be chosen only when the platform settings name a satellite tile address.
    mapTypeBtn->setSegmentEnabled(1, !settings::platform()->mapSatelliteUrl().empty());
    mapTypeBtn->setToolTip(QStringLiteral("Aerial imagery needs a tile server in the platform settings"));
    connect(mapTypeBtn, &ui::SegmentedControl::valueChanged, this, &distanceM::changeMap);
    top->addWidget(mapTypeBtn);
    top->addStretch(1);
    distLabel = distanceLabel(bar);
    distLabel->setText(QStringLiteral("Waiting for the position"));
    QFont f = distLabel->font();
    f.setPixelSize(34);
    distLabel->setFont(f);
    top->addWidget(distLabel);
    top->addStretch(1);
    saveBtn = saveButton(bar);  // nothing measured until a pin has been dragged
    connect(saveBtn, &QPushButton::clicked, this, &distanceM::saveDist);
    top->addWidget(saveBtn);
    auto* help = barButton(QStringLiteral("?"), bar);
    help->setMinimumWidth(40);
    connect(help, &QPushButton::clicked, this, [this] { kit_.transAlert(kMapHintTitle, kMapHintText); });
    top->addWidget(help);
    bar->setFixedHeight(64);
    layout->addWidget(bar);

    mapView = new ui::MapCanvas(this);
    // The first tile source is applied by hand: mapTypeBtn's starting segment was set before its
    // signal was connected, and the map did not exist then.
    changeMap(0);
    // Canvas pin 0 is model pin 1 and canvas pin 1 is model pin 2. The model takes each new place
    // during the drag, so it is up to date when dragEnded measures.
    connect(mapView, &ui::MapCanvas::pinMoved, this, [this](int pin) { pins.movePin(pin + 1, mapView->pin(pin)); });
    connect(mapView, &ui::MapCanvas::pinDragEnded, this, [this](int pin) { dragEnded(pin + 1); });
    layout->addWidget(mapView, 1);

    // The hint shows while the stored count is 0 or 1 and the count then goes up by one, so from a
    // count of 2 on it no longer opens by itself.
    if (defaults.integer("mapNum") <= 1) kit_.transAlert(kMapHintTitle, kMapHintText);
    defaults.set("mapNum", store::Value(defaults.integer("mapNum") + 1));

    // Started after the widgets are built, because locationUpdate writes to mapView and distLabel.
    if (toolServices().position) position_ = toolServices().position();
    if (position_) position_->start([this](const services::PositionFix& fix) { locationUpdate(fix); });
    // The wait can outlast the screen, so the callback is tied to lifetime_ rather than holding a
    // bare this.
    dispatch::mainQueue().postAfter(toolServices().positionPatience, lifetime_.wrap([this] { noPositionYet(); }));
}

void distanceM::noPositionYet() {
    // Pins already on the map mean a fix came in time, and the label must not be overwritten.
    if (pins.placed()) return;
    distLabel->setText(QString::fromUtf8(kNoPositionTitle));
    kit_.showAlert(QString::fromUtf8(kNoPositionTitle), QString::fromUtf8(kNoPositionText));
}

void distanceM::viewWillAppear() {
    if (navigator() != nullptr) navigator()->setNavigationBarHidden(true);
}

void distanceM::locationUpdate(const services::PositionFix& fix) {
    // With no wall clock supplied, the fix's own timestamp serves as now, which makes its age
    // zero.
    const double now = toolServices().wallClock ? toolServices().wallClock() : fix.timestamp;
    if (usableFix(fix, now)) mapView->setUserLocation(fix.coordinate);
    // The user's mark moves with each usable fix, but the region and the pins are touched only
    // when the model returns a start. Without one, the view the user has panned to is left alone.
    const auto start = pins.locationUpdate(fix, now);
    if (!start) return;
    mapView->showRegion(start->centre, start->region);
    mapView->addPin(pins.pin(1), QColor(0, 122, 255));
    mapView->addPin(pins.pin(2), QColor(230, 40, 40));
    distLabel->setText(QStringLiteral("Drag the pins"));
}

void distanceM::changeMap(int segment) {
    const auto platform = settings::platform();
    ui::TileSource source{platform->mapTileFolder(), platform->mapTileUrl(), platform->mapAttribution()};
    // Imagery has no local folder, so the first field stays empty and the tiles come from the
    // address alone.
    if (segment != 0) source = {{}, platform->mapSatelliteUrl(), platform->mapSatelliteAttribution()};
    mapView->setTileSource(std::move(source), toolHttp(), xdg::cacheDir() / "tiles");
}

void distanceM::dragEnded(int pin) {
    // The model is told first, since the line and the distance below are both read back from it.
    pins.dragEnded(pin);
    mapView->setLine(std::make_pair(pins.location(1), pins.location(2)));
    const int unit = unitBtn->selectedSegmentIndex();
    distLabel->setText(QString::fromStdString(kit::deciMal(float(pins.distanceIn(unit)), 1)));
    // A new measurement replaces the one saved before, so the button goes back from SAVED to SAVE.
    saveBtn->setText(QStringLiteral("SAVE"));
    saveBtn->setEnabled(true);
}

void distanceM::saveDist() {
    if (!pins.measured()) return;
    const int unit = unitBtn->selectedSegmentIndex();
    // A true result means the value was refused, and nothing is stored.
    if (refuseUnusable(kit_, pins.distanceIn(unit), unit)) return;
    if (saveDistance(toolDefaults(), pins.distanceIn(unit), unit, Precision::twice))
        saveBtn->setText(QStringLiteral("SAVED"));
}

void distanceM::gotoMenu() {
    // Leaving by the menu button or the back action stores the chosen unit, which viewDidLoad
    // reads back the next time.
    storeUnitIndex(toolDefaults(), unitBtn->selectedSegmentIndex());
    if (position_) position_->stop();
    popSelf();
}

}  // namespace distance
