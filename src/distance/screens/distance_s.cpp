/*
 * Measures distance from how much of the camera picture a known size spans between two draggable
 * arrows. Nearly everything meets in zooma: slider moves, arrow drags, layout changes, freezing, a
 * new size or a new unit all end there, and it recomputes the line, the distance, the label and
 * whether saving is allowed. Code that changes one of its inputs must therefore call it
 * afterwards. While frozen, the distance uses the zoom of the still rather than that of the live
 * camera. Without a camera the screen still runs, with the slider's value taken as the zoom.
 */
#include "distance/screens/distance_s.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <algorithm>
#include <cmath>

#include "distance/distance_record.h"
#include "distance/stadimetric.h"
#include "distance/screens/camera_preview.h"
#include "distance/screens/tool_services.h"
#include "distance/screens/tool_widgets.h"
#include "kit/widgets/mouse_gestures.h"
#include "kit/widgets/camera_gate.h"
#include "platform/store/user_defaults.h"
#include "platform/ui/controls/segmented_control.h"
#include "platform/ui/main_window.h"
#include "platform/ui/navigator.h"

namespace distance {

namespace {

constexpr int kArrowWidth = 20, kArrowHeight = 40;
constexpr const char* kStadiaHintTitle = "Stadimetric distance";
constexpr const char* kStadiaHintText =
    "- Enter the size of the object. \n- Zoom in with the slider. \n- Press freeze. \n- Drag the arrows and the image "
    "so the arrow tips encompass the object.\n\nSee the Guide for more info.";

// Draws the two arrows and the line between their tips over the picture.
class ArrowLayer final : public QWidget {
public:
    // The layer covers the whole screen, so it lets mouse events through; otherwise the presses
    // meant for the arrows would stop here and not reach distanceS.
    explicit ArrowLayer(distanceS* screen) : QWidget(screen), screen_(screen) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor yellow(255, 214, 10);
        // Crossed arrows give linjeVy a negative width, which normalized() turns round. Taking 2
        // off the top and the bottom leaves 4 of its 8 pixels, centred on the tips.
        p.fillRect(screen_->linjeVy.normalized().adjusted(0, 2, 0, -2), QColor(255, 214, 10, 170));
        // The shaft runs down the middle of the frame and the tip touches it 20 below the top,
        // half of the 40 pixel height. The head's base lies 10 pixels behind the tip, on the outer
        // side, so the shaft's x is the measuring edge. The wider black stroke beneath the yellow
        // one leaves a dark rim that shows on bright pictures.
        auto arrow = [&](const QRect& frame, bool pointsRight) {
            const double x = frame.x() + kArrowWidth / 2.0, top = frame.y(), tipY = frame.y() + 20.0;
            p.setPen(QPen(Qt::black, 4));
            p.drawLine(QPointF(x, top), QPointF(x, top + kArrowHeight));
            p.setPen(QPen(yellow, 2));
            p.drawLine(QPointF(x, top), QPointF(x, top + kArrowHeight));
            const double dir = pointsRight ? 1 : -1;
            QPolygonF head;
            head << QPointF(x, tipY) << QPointF(x - dir * 10, tipY - 7) << QPointF(x - dir * 10, tipY + 7);
            p.setPen(QPen(Qt::black, 1));
            p.setBrush(yellow);
            p.drawPolygon(head);
        };
        arrow(screen_->pil1, true);
        arrow(screen_->pil2, false);
    }

private:
    // The screen is also the parent widget and owns this layer, so the pointer stays valid as long
    // as the layer lives.
    distanceS* screen_;
};

}  // namespace

distanceS::distanceS() : kit_(this) {
    setWindowTitle(QStringLiteral("Stadimetric"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("distance--distanceS { background: black; }"));
    new kit::MouseGestures(this, {.began = [this](const QPointF& p) { touchesBegan(p); },
                                  .moved = [this](const QPointF& p) { touchesMoved(p); },
                                  .ended = [this] { touchesEnded(); }});
}

// Covers exits that don't go through gotoMenu; camera_ is null when no session was set up.
distanceS::~distanceS() {
    if (camera_) camera_->stop();
}

void distanceS::viewDidLoad() {
    store::UserDefaults& defaults = toolDefaults();
    unit = storedUnitIndex(defaults);
    shojd = storedLength(defaults, "shojd");

    // The picture lies whole between the bars: none of it is hidden under them.
    cameraView = new CameraPreview(this);
    cameraView->setFit(CameraPreview::Fit::inside);
    measureImg = new CameraPreview(this);
    measureImg->setFit(CameraPreview::Fit::inside);
    measureImg->hide();
    // Children stack in the order they are made: the live picture, the still, the arrows, then the
    // two bars. showStill has to restore this order after raising the still.
    arrows_ = new ArrowLayer(this);

    const LengthBar lengths = lengthBar(QStringLiteral("Object size"), QStringLiteral("The object's size: metres, or feet and inches as 5'11\""), unit, this);
    topView_ = lengths.bar;
    auto* top = lengths.layout;
    connect(lengths.menu, &QPushButton::clicked, this, &distanceS::gotoMenu);
    inHeight = lengths.length;
    // The size is taken back from showLength, so the calculation uses the value that goes with the
    // field.
    shojd = showLength(inHeight, shojd, unit);
    onLengthEntered(inHeight, [this] { textFieldShouldReturn(); });
    unitBar = lengths.unit;
    connect(unitBar, &ui::SegmentedControl::valueChanged, this, &distanceS::setUnit);
    distText = lengths.distance;
    auto* help = barButton(QStringLiteral("?"), topView_);
    help->setMinimumWidth(40);
    connect(help, &QPushButton::clicked, this, [this] { kit_.transAlert(kStadiaHintTitle, kStadiaHintText); });
    top->addWidget(help);

    const ZoomBar bottom = zoomBar(this);
    buttonsView_ = bottom.bar;
    zoomSlider = bottom.slider;
    // The slider is the zoom's power of ten: 0 is 1x, 1 is 10x. Wide screens reach further.
    zoomSlider->setRange(0, ui::screenBounds().width() > 490 ? 150 : 100);
    // The value is set before the signal is connected, so zooma cannot run while saveBtn is still
    // missing.
    zoomSlider->setValue(0);
    connect(zoomSlider, &QSlider::valueChanged, this, &distanceS::zooma);
    freezeBtn = barButton(QStringLiteral("FREEZE"), buttonsView_);
    freezeBtn->setMinimumWidth(120);
    connect(freezeBtn, &QPushButton::clicked, this, &distanceS::freeze);
    bottom.layout->addWidget(freezeBtn);
    bottom.layout->addSpacing(12);
    saveBtn = saveButton(buttonsView_);
    connect(saveBtn, &QPushButton::clicked, this, &distanceS::sparaDist);
    bottom.layout->addWidget(saveBtn);

    // Has to follow the creation of all the widgets, because it places them and ends in zooma,
    // which uses the label and the save button.
    layoutBars();

    if (!defaults.boolean("firstStadio")) {
        kit_.transAlert(kStadiaHintTitle, kStadiaHintText);
        defaults.set("firstStadio", store::Value(true));
    }
    const ToolServices& services = toolServices();
    if (services.cameraAccess != nullptr) {
        // The access kit calls setupAVsession through this callback. That makes the camera start
        // late or not at all, so the other methods check camera_ first.
        gate_ = kit::makeCameraAccessKit(this, *services.cameraAccess, [this] { return setupAVsession(); });
        gate_->accessCamera();
    }
}

void distanceS::viewWillAppear() {
    if (navigator() != nullptr) navigator()->setNavigationBarHidden(true);
}

void distanceS::viewDidAppear() { layoutBars(); }

// Returns false when cameras cannot be discovered or setup fails. On success it takes the view
// angle and the slider's limit from the camera and recomputes the distance.
bool distanceS::setupAVsession() {
    if (!toolServices().discoverCameras) return false;
    camera_ = std::make_unique<ToolCamera>();
    // Pictures may still arrive after the view is gone; the QPointer turns null then and they are
    // dropped.
    QPointer<CameraPreview> view = cameraView;
    if (!camera_->setup(toolServices().discoverCameras(), [view](QImage picture) {
            if (view) view->setPicture(std::move(picture));
        })) {
        // A ToolCamera that failed setup must not stay, since a non-null camera_ means a working
        // camera to the rest of the class.
        camera_.reset();
        return false;
    }
    const WidestFormat widest = camera_->widestFormat();
    camFov = widest.camFov;
    store::UserDefaults& defaults = toolDefaults();
    // A stored view angle, marked by fovTested, takes precedence over the one the camera format
    // reports.
    if (defaults.boolean("fovTested")) camFov = defaults.floatValue("fovPhoto");
    // The namespace prefix is needed: inside the class, plain sliderMaximum finds the member
    // function. The slider's present maximum goes in as a power of ten, so 150 becomes 1.5, or
    // about 32x.
    double most = distance::sliderMaximum(widest.width, float(zoomSlider->maximum()) / kSliderSteps);
    // Beyond the camera's own zoom range the slider would move nothing.
    if (camera_->maxZoom() > 1) most = std::min(most, std::log10(camera_->maxZoom()));
    // A camera that zooms to 8x limits the power to log10(8), about 0.903. That gives a slider
    // maximum of 90, which asks for about 7.9x.
    zoomSlider->setMaximum(int(std::lround(most * kSliderSteps)));
    // Called directly because a new maximum need not change the slider's value, and then no signal
    // would bring in the new camFov.
    zooma();
    return true;
}

double distanceS::sliderMaximum() const { return double(zoomSlider->maximum()) / kSliderSteps; }

void distanceS::resizeEvent(QResizeEvent* event) {
    ui::Screen::resizeEvent(event);
    layoutBars();
}

void distanceS::layoutBars() {
    // Resize events can come before viewDidLoad has made the widgets.
    if (cameraView == nullptr) return;
    const bool pad = ui::idiom() == ui::Idiom::pad;
    const int topHeight = kTopBarHeight + (pad ? 10 : 0);
    // In a window lower than the two bars together the height is held at 0 instead of going
    // negative.
    const QRect between(0, topHeight, width(), std::max(0, height() - topHeight - kButtonBarHeight));
    cameraView->setGeometry(between);
    measureImg->setGeometry(between);
    arrows_->setGeometry(rect());
    topView_->setGeometry(0, 0, width(), topHeight);
    buttonsView_->setGeometry(0, height() - kButtonBarHeight, width(), kButtonBarHeight);
    // The arrows start around the centre of the screen as it is first shown.
    if (!placed_ && isVisible()) {
        // Done once, so later resizes leave the arrows where the user put them. In an 800 by 600
        // window the frames start at x 270 and 510 and y 280, which puts the tips at 280 and 520,
        // 120 each side of the centre.
        placed_ = true;
        const int y = height() / 2 - kArrowHeight / 2;
        pil1 = QRect(width() / 2 - 120 - kArrowWidth / 2, y, kArrowWidth, kArrowHeight);
        pil2 = QRect(width() / 2 + 120 - kArrowWidth / 2, y, kArrowWidth, kArrowHeight);
    }
    zooma();  // the picture's width has changed
}

// Recomputes everything that depends on the zoom, the arrows, the size or the unit. It can be
// called at any time, and does nothing before the slider exists.
void distanceS::zooma() {
    if (zoomSlider == nullptr) return;
    const double x1 = pil1.x(), y1 = pil1.y(), x2 = pil2.x();
    // Slider 50 is a power of 0.5 and asks for about 3.16x. The camera's answer is what counts for
    // the live picture, as it may differ from what was asked.
    const double asked = std::pow(10.0, double(zoomSlider->value()) / kSliderSteps);
    const double inForce = camera_ ? camera_->setZoom(asked) : asked;
    // The arrows measure the still while it is shown: at the zoom it was taken with.
    const double zoom = frozen ? stillZoom : inForce;
    // Runs from tip to tip: frames at x 270 and 510 give a line starting at 280 and 240 wide. Its
    // top at 16 and height of 8 centre it on the tips at 20.
    linjeVy = QRect(int(x1) + kArrowWidth / 2, int(y1) + 16, int(x2 - x1), 8);
    arrows_->update();
    // The arrows' separation against the width of the picture they stand on.
    const CameraPreview* shown = measureImg->isVisibleTo(this) ? measureImg : cameraView;
    // The width is that of the picture as drawn, without the empty margins the inside fit leaves.
    // The frames' left edges can stand for the tips in the next call, since both lie the same 10
    // pixels from them.
    const int w = int(std::lround(shown->pictureRect().width()));
    distance = stadiaDistance(shojd, zoom, x1, x2, w, camFov);
    // Arrows that meet or cross measure nothing: no distance is shown or saved, not the last one.
    distText->setText(distance ? QString::fromStdString(distanceText(*distance, unit)) : QStringLiteral("-"));
    // Saving is possible only while there is a distance, so sparaDist does not normally meet an
    // empty one.
    saveBtn->setEnabled(distance.has_value());
}

void distanceS::touchesBegan(const QPointF& p) {
    pilnr = 0;
    if (QRectF(pil1).contains(p)) pilnr = 1;
    // Tested last, so where the frames overlap the second arrow is the one picked up.
    if (QRectF(pil2).contains(p)) pilnr = 2;
    // Remembers where in the frame the press landed, so that the arrow does not jump to put its
    // corner under the pointer.
    if (pilnr != 0) pilOffset = p - QPointF((pilnr == 1 ? pil1 : pil2).topLeft());
}

void distanceS::touchesMoved(const QPointF& p) {
    if (pilnr != 0) {
        QRect& dragged = pilnr == 1 ? pil1 : pil2;
        QRect& other = pilnr == 1 ? pil2 : pil1;
        dragged.moveTopLeft((p - pilOffset).toPoint());
        // Both arrows share one height, which keeps the line between the tips level; only the
        // dragged one moves sideways.
        other.moveTop(dragged.y());
    }
    zooma();
}

void distanceS::touchesEnded() {
    pilnr = 0;
    // After a drag the distance may no longer be the saved one, so the button offers SAVE again.
    saveBtn->setText(QStringLiteral("SAVE"));
}

void distanceS::freeze() {
    // Counted on freezing and on going live alike, so a late still can't be taken for a newer one.
    // Freeze, live and freeze again give 1, 2 and 3: the still asked for at 1 then arrives while
    // frozen is true, but 1 is not 3 and it is dropped.
    ++stillRequest_;
    if (frozen) {
        measureImg->setPicture({});
        measureImg->hide();
        freezeBtn->setText(QStringLiteral("FREEZE"));
        // Must be cleared before zooma runs, which would otherwise go on using the still's zoom.
        frozen = false;
        zooma();
        return;
    }
    freezeBtn->setText(QStringLiteral("LIVE"));
    frozen = true;
    // Holds the zoom in force now until the still arrives with its own. Without a camera no still
    // follows, and this value stays in use.
    stillZoom = camera_ ? camera_->zoom() : std::pow(10.0, double(zoomSlider->value()) / kSliderSteps);
    if (!camera_) return;
    const unsigned request = stillRequest_;
    QPointer<distanceS> self(this);
    camera_->takePhoto([self, request](QImage picture, double zoom) {
        // The photo may come after the screen has closed, so nothing is touched before this check.
        if (!self) return;
        ++self->stillsArrived;
        if (request != self->stillRequest_ || !self->frozen || picture.isNull()) return;
        self->stillZoom = zoom;
        self->showStill(std::move(picture));
    });
}

// Raising the still puts it above everything, so the arrows and both bars are raised after it.
// zooma comes last, because the separation is now measured against the still's width.
void distanceS::showStill(QImage picture) {
    measureImg->setPicture(std::move(picture));
    measureImg->show();
    measureImg->raise();
    arrows_->raise();
    topView_->raise();
    buttonsView_->raise();
    zooma();
}

void distanceS::setUnit(int index) {
    // Any index other than 1 counts as 0.
    unit = index == 1 ? 1 : 0;
    storeUnitIndex(toolDefaults(), unit);
    zooma();  // the same distance, shown in the unit now chosen
}

void distanceS::sparaDist() {
    // A size still being typed counts: what is saved is what the field shows.
    if (inHeight->isModified()) textFieldShouldReturn();
    // Checked after the typed size has been taken in, since that can change the distance or leave
    // none.
    if (!distance || refuseUnusable(kit_, *distance, unit)) return;
    store::UserDefaults& defaults = toolDefaults();
    if (!saveDistance(defaults, *distance, unit, Precision::single)) return;
    storeUnitIndex(defaults, unit);
    saveBtn->setText(QStringLiteral("SAVED"));
}

// Takes the typed size under the same key that viewDidLoad reads at the start, then recomputes the
// distance from it.
void distanceS::textFieldShouldReturn() {
    shojd = takeLength(inHeight, unitBar, unit, "shojd");
    zooma();
}

// Serves the Menu button and the back action; the camera is stopped before the screen is left.
void distanceS::gotoMenu() {
    if (camera_) camera_->stop();
    popSelf();
}

}  // namespace distance
