/*
 * Lets the user lay a caliper over the last snapshot and type the object's size, and shows the
 * distance that follows. Gestures, zoom and typing change the caliper, picture scale or size and
 * then go through measureCalc, which repaints and refreshes measured_. viewDidLoad has to run
 * before firstLayout, which places the caliper once the screen has a size. closeMeasure stores
 * measured_ in the shared distance record or tells the user why it did not.
 */
#include "meters/screens/measure_dist_m.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "kit/dist_dict.h"
#include "kit/measure_geometry.h"
#include "kit/number_texts.h"
#include "kit/widgets/caliper.h"
#include "kit/widgets/mouse_gestures.h"
#include "kit/widgets/program_services.h"
#include "meters/setup_speed_m_form.h"
#include "meters/measure_dist_m.h"
#include "meters/snap_imprint.h"
#include "meters/speed_m_set.h"
#include "platform/core/log.h"
#include "platform/image/qimage_bridge.h"
#include "platform/store/app_paths.h"
#include "platform/store/user_defaults.h"
#include "platform/ui/alert.h"
#include "platform/ui/main_window.h"
#include "platform/ui/navigator.h"

namespace meters {

namespace {

constexpr int kTopBar = 56;  // the row of controls over the picture
constexpr int kSizeHelpTag = 3;

}  // namespace

measureDistM::measureDistM() : kit_(this) {
    setWindowTitle(QStringLiteral("Object size"));
    new kit::MouseGestures(this, {.pan = [this](double dx, double dy) { handlePan(dx, dy); },
                                  .pinch = [this](double scale) { handlePinch(scale); },
                                  .rotate = [this](double radians) { handleRotation(radians); }});
    kit::caliperScreenLook(this);
}

void measureDistM::viewDidLoad() {
    ipad = ui::idiom() == ui::Idiom::pad;
    auto* top = new QHBoxLayout;
    // The widgets have this screen as parent, so Qt deletes them with it.
    auto* done = new QPushButton(QStringLiteral("Done"), this);
    connect(done, &QPushButton::clicked, this, &measureDistM::closeMeasure);
    measureSize = kit::caliperSizeField(this, 90, [this] { sizeEdited(); });
    measureUnit = new QLabel(QStringLiteral("m"), this);
    measureDist = kit::caliperDistanceLabel(this);
    zoomBtn = new QPushButton(QStringLiteral("Zoom in"), this);
    connect(zoomBtn, &QPushButton::clicked, this, &measureDistM::zoomaMeasure);
    top->addWidget(done);
    top->addStretch(1);
    top->addWidget(new QLabel(QStringLiteral("Size"), this));
    top->addWidget(measureSize);
    top->addWidget(measureUnit);
    top->addSpacing(16);
    top->addWidget(measureDist);
    top->addStretch(1);
    top->addWidget(zoomBtn);
    top->addWidget(kit::infoButton(this, [this] { showInfo(); }));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->addLayout(top);
    layout->addStretch(1);

    const auto stored = kit::programDefaults().object(kit::kDistDictKey);
    const auto fields = kit::readDistDictLeading(stored);
    // The unit only labels the texts: the distance comes out in whatever unit the size was typed
    // in.
    feet_ = fields && fields->feet;
    measureUnit->setText(feet_ ? QStringLiteral("ft") : QStringLiteral("m"));

    // A folder set in temporaryDir_ takes precedence over the app's own.
    const auto dir = temporaryDir_ ? temporaryDir_ : store::AppPaths::temporaryDir();
    std::string error = "no temporary folder";
    // Without a folder the read is skipped and error keeps its first text for the log.
    if (auto picture = dir ? image::readJpegFile(*dir / kSnapFile, &error) : std::nullopt) {
        picture_ = std::move(*picture);
        // The picture's pixel size serves as the frame size in pictureFrame and as recWidth in the
        // distance formula.
        recWidth = static_cast<float>(picture_.width());
        recHeight = static_cast<float>(picture_.height());
    } else {
        qlog::line("measureDistM: no snapshot: " + error);
        measureDist->setText(QStringLiteral("No snapshot yet"));
    }
}

void measureDistM::viewWillAppear() {
    if (navigator() != nullptr) navigator()->setNavigationBarHidden(true);
}

void measureDistM::resizeEvent(QResizeEvent* event) {
    ui::Screen::resizeEvent(event);
    firstLayout();
}

void measureDistM::firstLayout() {
    // Runs to the end once only, so later resizes do not undo the user's placing of the caliper.
    // Resizes before loading or without an area are passed over.
    if (!isLoaded() || laidOut_ || width() <= 0 || height() <= 0) return;
    laidOut_ = true;
    // The caliper starts in the middle, 300 points shorter than the screen is wide.
    msize = std::max(60.0f, static_cast<float>(width()) - 300);
    // These hold twice the caliper's centre, which paintEvent halves.
    baseWidth = static_cast<float>(width());
    baseHeight = static_cast<float>(height());
    measureCalc();
}

QRectF measureDistM::pictureFrame() const {
    // With no picture the frame is empty, which also avoids dividing by zero below.
    if (!(recWidth > 0) || !(recHeight > 0)) return {};
    // The whole picture fits under the controls, then doubles about its centre when zoomed in.
    const QRectF room(0, kTopBar, width(), std::max(0, height() - kTopBar));
    // A 1000 x 500 picture in a room of 800 x 600 gets min(0.8, 1.2) = 0.8 and shows at 800 x 400;
    // zoomed in it is 1600 x 800 and runs past the edges.
    const double fit = std::min(room.width() / recWidth, room.height() / recHeight) * (zoomedIN ? 2 : 1);
    const QSizeF shown(recWidth * fit, recHeight * fit);
    return {room.center().x() - shown.width() / 2, room.center().y() - shown.height() / 2, shown.width(),
            shown.height()};
}

void measureDistM::paintEvent(QPaintEvent* event) {
    ui::Screen::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!picture_.isNull()) painter.drawImage(pictureFrame(), picture_);
    // Drawn last so that it lies over the picture, and drawn even when there is none.
    kit::drawCaliper(painter, baseWidth / 2, baseHeight / 2, msize, angle, ipad);
}

void measureDistM::measureCalc() {
    // Asked for before the size test, as the caliper and picture must follow gestures even while
    // no size is typed.
    update();
    if (!(insize > 0)) return;
    // Read anew at each calculation rather than kept by the screen.
    const auto view = readFovDictM(kit::programDefaults().object(kFovDictMKey));
    // A picture 1000 pixels wide shown at 500 points gives 0.5. Zooming in makes it 1 while the
    // object's span grows from 100 to 200 points, so a caliper fitted again gives the same
    // distance.
    const double mzoom = recWidth > 0 ? pictureFrame().width() / recWidth : 0;
    measured_ = view ? snapshotDistance(*view, insize, mzoom, recWidth, msize) : std::nullopt;
    measureDist->setText(measured_ ? QString::fromStdString(kit::deciMal(static_cast<float>(*measured_), 1)) +
                                         (feet_ ? QStringLiteral(" ft") : QStringLiteral(" m"))
                                   : QStringLiteral("No distance"));
}

void measureDistM::handlePinch(double scale) {
    // The scale multiplies the current length, so it has to be the change since the last call. A
    // zero would stick, as no later pinch could grow the caliper again. A length down to the jaws
    // or less gives no distance.
    if (std::isfinite(scale) && scale > 0) msize = static_cast<float>(msize * scale);
    measureCalc();
}

void measureDistM::handleRotation(double rotation) {
    // A NaN would stay in the angle through later turns. The angle affects the drawing only, not
    // the distance.
    if (std::isfinite(rotation)) angle = static_cast<float>(angle - rotation);
    measureCalc();
}

void measureDistM::handlePan(double dx, double dy) {
    // The centre moves with the pointer.
    if (std::isfinite(dx) && std::isfinite(dy)) {
        // Doubled because the centre is half of this: 800 puts it at 400, and a dx of 10 makes 820
        // and 410.
        baseWidth = static_cast<float>(baseWidth + 2 * dx);
        baseHeight = static_cast<float>(baseHeight + 2 * dy);
    }
    measureCalc();
}

void measureDistM::zoomaMeasure() {
    zoomedIN = !zoomedIN;
    zoomBtn->setText(zoomedIN ? QStringLiteral("Zoom out") : QStringLiteral("Zoom in"));
    // The caliper keeps its length, so the distance shown changes until it is fitted to the object
    // again.
    measureCalc();
}

void measureDistM::sizeEdited() {
    insize = static_cast<float>(kit::readSizeText(measureSize->text().toStdString()));
    // Text that gives no usable number counts as no size, which measureCalc and closeMeasure both
    // test for.
    if (!std::isfinite(insize) || insize < 0) insize = 0;
    measureCalc();
}

void measureDistM::showInfo() {
    // No alert comes up when there is no help text for the tag.
    if (const auto info = setupSpeedMInfo(kSizeHelpTag))
        kit_.displayAlert(true, QString::fromStdString(info->title), QString::fromStdString(info->message));
}

void measureDistM::closeMeasure() {
    // Tested before measured_, which keeps the result for an earlier size after the field is
    // emptied. Leaving without a size keeps the stored record as it was.
    if (!(insize > 0)) {
        popSelf();
        return;
    }
    // The old record is passed in so that its unit carries over into the new one.
    if (const auto record = measureDistMRecord(measured_, kit::programDefaults().object(kit::kDistDictKey))) {
        kit::programDefaults().set(kit::kDistDictKey, store::Value(*record));
        popSelf();
        return;
    }
    // A size was typed but gave no distance to measure at: nothing is stored, and the user hears why.
    const QPointer<measureDistM> self(this);
    // The screen stays open behind the alert and closes on OK. The text depends on whether a
    // picture was read, as without one no size can give a distance.
    ui::alerts().present(
        this, ui::Alert{QStringLiteral("Distance not stored"),
                        ui::StyledText{picture_.isNull()
                                           ? QStringLiteral("There is no snapshot to measure on yet. Make a "
                                                            "measurement first.")
                                           : QStringLiteral("The distance must be a number above 0 and at most 10 km. "
                                                            "The stored distance is kept."),
                                       kit::blackAlertTextStyle(), {}},
                        {{QStringLiteral("OK"), ui::ActionStyle::standard, [self] {
                              // The screen may be gone by the time OK is pressed; the QPointer is
                              // null then.
                              if (!self.isNull()) self->popSelf();
                          }}}});
}

}  // namespace meters
