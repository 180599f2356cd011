/*
 * Turns the length of an on-screen caliper and the real size of the object under it into a
 * distance. Gestures change msize, angle or the position, the size field and the picker set
 * insize, and these handlers end in measureCalc, which repaints and, given a size, works out
 * measured_. viewDidLoad reads the distance unit and the mid position before firstLayout, which
 * waits for a usable widget size to load the picture and place the caliper. closeMeasure stores
 * measured_ under the key the unit was read from.
 */
#include "video/screens/measure_dist_v.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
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
#include "kit/widgets/program_services.h"
#include "kit/dist_dict.h"
#include "kit/measure_geometry.h"
#include "platform/core/log.h"
#include "platform/image/qimage_bridge.h"
#include "platform/store/app_paths.h"
#include "platform/store/user_defaults.h"
#include "platform/ui/controls/segmented_control.h"
#include "platform/ui/main_window.h"
#include "platform/ui/navigator.h"
#include "video/setup_speed_v_form.h"

namespace video {

namespace {

// One wheel notch (120 eighths of a degree) scales the caliper by 5 % or turns it by 2 degrees.
constexpr int kSizeHelpTag = 22;  // the settings screen's help on measuring the size

}  // namespace

measureDistV::measureDistV() : kit_(this) {
    setWindowTitle(QStringLiteral("Measure size"));
    new kit::MouseGestures(this, {.pan = [this](double dx, double dy) { handlePan(dx, dy); },
                                  .pinch = [this](double scale) { handlePinch(scale); },
                                  .rotate = [this](double radians) { handleRotation(radians); }});
    kit::caliperScreenLook(this);
}

void measureDistV::viewDidLoad() {
    ipad = ui::idiom() == ui::Idiom::pad;

    auto* top = new QHBoxLayout;
    auto* done = new QPushButton(QStringLiteral("Done"), this);
    connect(done, &QPushButton::clicked, this, &measureDistV::closeMeasure);
    measureSize = kit::caliperSizeField(this, 90, [this] { sizeEdited(); });
    measureUnit = new QLabel(QStringLiteral("cm"), this);
    auto* pickerBtn = new QPushButton(QStringLiteral("Size Database"), this);
    connect(pickerBtn, &QPushButton::clicked, this, &measureDistV::showSizePicker);
    measureDist = kit::caliperDistanceLabel(this);
    zoomMeasureBtn = new ui::SegmentedControl({QStringLiteral("1x"), QStringLiteral("2x"), QStringLiteral("4x")}, this);
    zoomMeasureBtn->setSelectedSegmentIndex(0);
    zoomMeasureBtn->setFixedWidth(150);
    connect(zoomMeasureBtn, &ui::SegmentedControl::valueChanged, this, &measureDistV::zoomaMeasure);
    auto* info = kit::infoButton(this, [this] { showInfo(); });
    top->addWidget(done);
    top->addStretch(1);
    top->addWidget(new QLabel(QStringLiteral("Size"), this));
    top->addWidget(measureSize);
    top->addWidget(measureUnit);
    top->addWidget(pickerBtn);
    top->addSpacing(16);
    top->addWidget(measureDist);
    top->addStretch(1);
    top->addWidget(zoomMeasureBtn);
    top->addWidget(info);

    sizePicker = new QListWidget(this);
    // Rows follow the order of kSizeObjects, so pickSize can use the row as the index into it.
    for (const SizeObject& object : kSizeObjects) {
        auto* item = new QListWidgetItem(QString::fromUtf8(object.name), sizePicker);
        item->setSizeHint(QSize(0, 36));
    }
    QFont pickerFont = sizePicker->font();
    pickerFont.setPixelSize(18);
    sizePicker->setFont(pickerFont);
    sizePicker->setFixedSize(300, static_cast<int>(kSizeObjects.size()) * 36 + 4);
    sizePicker->setStyleSheet(QStringLiteral("QListWidget { background: white; color: black; }"
                                             "QListWidget::item { padding-left: 10px; padding-right: 10px; }"));
    connect(sizePicker, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { pickSize(sizePicker->row(item)); });
    sizePicker->hide();

    auto* pickerRow = new QHBoxLayout;
    pickerRow->addStretch(1);
    pickerRow->addWidget(sizePicker, 0, Qt::AlignTop);
    pickerRow->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->addLayout(top);
    layout->addLayout(pickerRow, 1);

    store::UserDefaults& defaults = kit::programDefaults();
    // Both values must be in place before the first measurement: distUnit decides how a typed size
    // is read and how the distance is shown, midPos_ sets the first caliper and where the picture
    // lies.
    distUnit = measureDistUnit(defaults.object(kit::kDistDictKey));
    if (inFeet(distUnit)) measureUnit->setText(QStringLiteral("in"));
    midPos_ = readMidPos(defaults.object(kMidPosKey));
}

void measureDistV::viewWillAppear() {
    if (navigator() != nullptr) navigator()->setNavigationBarHidden(true);
}

void measureDistV::resizeEvent(QResizeEvent* event) {
    ui::Screen::resizeEvent(event);
    firstLayout();
}

void measureDistV::firstLayout() {
    // A resize can arrive before the controls exist or while the widget has no area. Once loaded
    // is set, later resizes stop here and keep the caliper as the user left it.
    if (!isLoaded() || loaded || width() <= 0 || height() <= 0) return;
    loaded = true;
    msize = firstCaliper(midPos_);
    mblobX = static_cast<float>(width()) / 2;
    mblobY = static_cast<float>(height()) / 2 - 20;
    const auto dir = temporaryDir_ ? temporaryDir_ : store::AppPaths::temporaryDir();
    std::string error;
    // A missing folder or an unreadable file leaves picture_ null: the screen still opens with the
    // caliper, and movieFrame_ keeps its default size.
    if (auto picture = dir ? image::readJpegFile(*dir / kMidImageFile, &error) : std::nullopt) picture_ = std::move(*picture);
    else qlog::line("measureDistV: no mid frame: " + error);
    // The mid frame is the movie's, in its own size.
    if (!picture_.isNull()) movieFrame_ = {picture_.width(), picture_.height()};
    frame_ = measureFrame(width(), height(), midPos_, 1, movieFrame_);
    measureCalc();
}

// Segments 0, 1 and 2 give 1, 2 and 4. The clamp also turns a negative index into 0, since
// shifting by a negative count is undefined.
int measureDistV::zoom() const { return 1 << std::clamp(zoomMeasureBtn->selectedSegmentIndex(), 0, 2); }

void measureDistV::zoomaMeasure() {
    // The object's centre stays under the middle of the screen; the caliper keeps its length.
    frame_ = measureFrame(width(), height(), midPos_, zoom(), movieFrame_);
    measureCalc();
}

void measureDistV::measureCalc() {
    // The repaint comes before the checks because the caliper must follow the gestures even
    // without a size.
    update();
    // Written this way, the test also rejects NaN. Here, and when no distance results, the label
    // and measured_ keep their earlier values, which closeMeasure can still store.
    if (!(insize > 0)) return;
    // msize is in screen points, so the zoom has to go in with it: at 4x the same length spans a
    // quarter of the picture width it spans at 1x.
    const auto distance =
        caliperDistance(insize, zoom(), kit::programDefaults().floatValue(kCurrFovKey), msize, distUnit,
                        movieFrame_.width);
    if (!distance) return;
    measured_ = *distance;
    measureDist->setText(QString::fromStdString(distanceText(*distance, distUnit)));
}

void measureDistV::paintEvent(QPaintEvent* event) {
    ui::Screen::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!picture_.isNull()) painter.drawImage(QRectF(frame_.x, frame_.y, frame_.w, frame_.h), picture_);

    kit::drawCaliper(painter, mblobX, mblobY, msize, angle, ipad);
}

void measureDistV::handlePinch(double scale) {
    // The scale multiplies the present length, so 100 points pinched by 1.05 become 105. A zero
    // would stick, as no later factor could bring the length back.
    if (std::isfinite(scale) && scale > 0) msize = static_cast<float>(msize * scale);
    measureCalc();
}

void measureDistV::handleRotation(double rotation) {
    if (std::isfinite(rotation)) angle = static_cast<float>(angle - rotation);
    measureCalc();
}

void measureDistV::handlePan(double dx, double dy) {
    // The picker takes the drags while it is shown.
    if (sizePicker->isHidden() && std::isfinite(dx) && std::isfinite(dy)) {
        mblobX = static_cast<float>(mblobX + dx);
        mblobY = static_cast<float>(mblobY + dy);
    }
    // The position does not enter the distance; after a pan this call matters for its repaint.
    measureCalc();
}

void measureDistV::showSizePicker() { sizePicker->setVisible(sizePicker->isHidden()); }

void measureDistV::pickSize(int row) {
    if (row < 0 || row >= static_cast<int>(kSizeObjects.size())) return;
    const SizeObject& object = kSizeObjects[static_cast<size_t>(row)];
    // The table is in centimetres and insize in metres, so 22 becomes 0.22. The field's text is
    // made separately, for the user's unit.
    insize = object.centimetres / 100;
    measureSize->setText(QString::fromStdString(sizeFieldText(object, distUnit)));
    sizePicker->hide();
    measureCalc();
}

void measureDistV::sizeEdited() {
    insize = typedSizeMetres(measureSize->text().toStdString(), distUnit);
    measureCalc();
}

void measureDistV::showInfo() {
    if (const auto info = setupSpeedVInfo(kSizeHelpTag))
        kit_.displayAlert(true, QString::fromStdString(info->title), QString::fromStdString(info->message));
}

void measureDistV::closeMeasure() {
    // Nothing is written unless a distance was computed and a record could be made from it, so
    // leaving without measuring keeps the stored one.
    if (measured_)
        if (auto record = measuredDistDictV(*measured_, distUnit))
            kit::programDefaults().set(kit::kDistDictKey, store::Value(std::move(*record)));
    popSelf();
}

}  // namespace video
