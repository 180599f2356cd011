/*
 * Lays a caliper over a stored frame and turns its length, the typed size and the field of view
 * into a distance. Gestures, size edits and the zoom button each change their own field and then
 * call measureCalc, which repaints and, once a positive size is known, recomputes. The frame is
 * loaded when the screen appears, and its pixel width in recWidth feeds the calculation. The
 * latest distance waits in measured_ and reaches the stored record only through goBack.
 */
#include "live/screens/measure_size.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>
#include <numbers>

#include "kit/widgets/caliper.h"
#include "kit/widgets/mouse_gestures.h"
#include "kit/number_texts.h"
#include "kit/widgets/translation_sheet.h"
#include "kit/dist_dict.h"
#include "kit/measure_geometry.h"
#include "kit/widgets/program_services.h"
#include "platform/core/log.h"
#include "platform/image/qimage_bridge.h"
#include "platform/store/app_paths.h"
#include "platform/store/user_defaults.h"
#include "platform/ui/main_window.h"
#include "platform/ui/navigator.h"

namespace live {

namespace {

// Size in screen points, not pixels: paintEvent stretches the picture to this frame whatever its
// own resolution, and recWidth keeps the real pixel width for the calculation.
constexpr double kFrameWidth = 1280, kFrameHeight = 720;
// One wheel notch (120 eighths of a degree) scales the caliper by 5 % or turns it by 2 degrees.

}  // namespace

MeasureSize::MeasureSize() {
    setWindowTitle(QStringLiteral("Measure size"));
    new kit::MouseGestures(this, {.pan = [this](double dx, double dy) { handlePan(dx, dy); },
                                  .pinch = [this](double scale) { handlePinch(scale); },
                                  .rotate = [this](double radians) { handleRotation(radians); }});
    kit::caliperScreenLook(this);
}

void MeasureSize::viewDidLoad() {
    ipad = ui::idiom() == ui::Idiom::pad;

    auto* top = new QHBoxLayout;
    auto* back = new QPushButton(QStringLiteral("Done"), this);
    connect(back, &QPushButton::clicked, this, &MeasureSize::goBack);
    measureSize = kit::caliperSizeField(this, 110, [this] { sizeEdited(); });
    measureSize->setPlaceholderText(QStringLiteral("m"));
    measureDist = kit::caliperDistanceLabel(this);
    zoomBtn = new QPushButton(QStringLiteral("Zoom in"), this);
    connect(zoomBtn, &QPushButton::clicked, this, &MeasureSize::zoomaMeasure);
    auto* info = kit::infoButton(this, [this] { showInfo(); });
    top->addWidget(back);
    top->addStretch(1);
    top->addWidget(new QLabel(QStringLiteral("Size"), this));
    top->addWidget(measureSize);
    top->addSpacing(16);
    top->addWidget(measureDist);
    top->addStretch(1);
    top->addWidget(zoomBtn);
    top->addWidget(info);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->addLayout(top);
    layout->addStretch(1);

    // The unit comes from the stored distance record, and goBack writes the new distance with the
    // same index, so label, placeholder and record agree.
    distUnit = kit::distDictUnitIndex(kit::programDefaults().object(kit::kDistDictKey));
    if (distUnit == 1) measureSize->setPlaceholderText(QStringLiteral("ft"));
}

void MeasureSize::viewWillAppear() {
    if (navigator() != nullptr) navigator()->setNavigationBarHidden(true);
}

void MeasureSize::viewDidAppear() {
    firstLayout();
    loadPicture();
}

// Runs each time the screen appears. With no folder or an unreadable file it returns early,
// leaving picture_ and recWidth as they were; the caliper is still drawn.
void MeasureSize::loadPicture() {
    const auto dir = temporaryDir_ ? temporaryDir_ : store::AppPaths::temporaryDir();
    if (!dir) return;
    std::string error;
    auto picture = image::readJpegFile(*dir / "mid.jpg", &error);
    if (!picture) {
        qlog::line("measure size: mid.jpg is not a readable picture: " + error);
        return;
    }
    picture_ = std::move(*picture);
    recWidth = picture_.width();
    update();
}

void MeasureSize::resizeEvent(QResizeEvent* event) {
    ui::Screen::resizeEvent(event);
    firstLayout();
}

void MeasureSize::firstLayout() {
    // Called from both resizeEvent and viewDidAppear, because a resize can come before the view is
    // loaded or has a size. The loaded flag lets it act once, so a later resize doesn't move a
    // caliper the user has placed.
    if (!isLoaded() || loaded || width() <= 0 || height() <= 0) return;
    loaded = true;
    mblobX = width() / 2.0;
    mblobY = height() / 2.0 - 20;
    measureCalc();
}

// Centred on the screen at either zoom. On a 1000 x 800 screen the left edge is 500 - 640 = -140
// and the top 400 - 360 = 40; zoomed, they are -780 and -320.
QRectF MeasureSize::pictureFrame() const {
    const double scale = zoomed ? 2 : 1;
    const QPointF centre(width() / 2.0, height() / 2.0);
    return {centre.x() - kFrameWidth * scale / 2, centre.y() - kFrameHeight * scale / 2, kFrameWidth * scale,
            kFrameHeight * scale};
}

void MeasureSize::paintEvent(QPaintEvent* event) {
    ui::Screen::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!picture_.isNull()) painter.drawImage(pictureFrame(), picture_);

    kit::drawCaliper(painter, mblobX, mblobY, msize, angle, ipad);
}

void MeasureSize::measureCalc() {
    // Asked for before the early returns, so the caliper follows the gestures even while no size
    // is typed.
    update();
    // Written as a negation so that NaN is refused along with zero and negative sizes. The label
    // and measured_ then keep their last values.
    if (!(insize > 0)) return;
    // The shown width is 1280 or 2560 points, so the caliper length is passed together with the
    // zoom it was set at.
    const auto distance = kit::measuredDistance(recWidth, pictureFrame().width(), insize, msize, camFov);
    if (!distance) return;
    measured_ = *distance;
    distString = QString::fromStdString(kit::formatNumber(2, *distance));
    measureDist->setText(distString + (distUnit == 1 ? QStringLiteral(" ft") : QStringLiteral(" m")));
}

void MeasureSize::handlePinch(double scale) {
    // Scales accumulate: 100 points pinched twice by 1.05 become 110.25. Zero, negative or
    // non-finite factors are dropped, since one of them would spoil the length for every later
    // pinch.
    if (std::isfinite(scale) && scale > 0) msize *= scale;
    measureCalc();
}

void MeasureSize::handleRotation(double rotation) {
    if (std::isfinite(rotation)) angle -= rotation;
    measureCalc();
}

void MeasureSize::handlePan(double dx, double dy) {
    // The comma joins both additions under the one condition, so a move with one bad coordinate
    // changes neither.
    if (std::isfinite(dx) && std::isfinite(dy)) mblobX += dx, mblobY += dy;
    measureCalc();
}

void MeasureSize::zoomaMeasure() {
    // Only the picture changes size; the caliper keeps its length and place, so the distance has
    // to be computed again.
    zoomed = !zoomed;
    zoomBtn->setText(zoomed ? QStringLiteral("Zoom out") : QStringLiteral("Zoom in"));
    measureCalc();
}

void MeasureSize::sizeEdited() {
    insize = kit::readSizeText(measureSize->text().toStdString());
    measureCalc();
}

void MeasureSize::showInfo() {
    kit::showTranslatableAlert(this, QStringLiteral("Measure size"),
                               QStringLiteral("Enter the object size in m. Use two fingers (anywhere in the view) to "
                                              "Drag, Pinch and Rotate so the lines encompass the object as closely as "
                                              "possible.\nIf there is motion blur, measure cross (perpendicular to) the "
                                              "motion direction."),
                               true);
}

void MeasureSize::goBack() {
    // Leaving without a computed distance, or with one that yields no record, keeps the stored
    // distance untouched.
    if (measured_) {
        if (auto record = kit::measuredDistDict(*measured_, distUnit))
            kit::programDefaults().set(kit::kDistDictKey, store::Value(std::move(*record)));
    }
    popSelf();
}

}  // namespace live
