/*
 * Runs the clinometer screen: motion samples go through handleMotion into the Clinometer, whose
 * tilt visaVinkel turns into the shown distance, while the camera picture only helps aiming. The
 * distance follows the tilt, the height field and the unit until a save locks it, and the same
 * button then unlocks it. During a calibration step the samples feed the calibration instead, and
 * the panel shows the progress. tearDown stops the motion and the camera, both on the way to the
 * menu and in the destructor.
 */
#include "distance/screens/distance_c.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>

#include "distance/distance_record.h"
#include "distance/screens/camera_preview.h"
#include "distance/screens/tool_services.h"
#include "distance/screens/tool_widgets.h"
#include "kit/widgets/camera_gate.h"
#include "platform/services/motion_source.h"
#include "platform/store/user_defaults.h"
#include "platform/ui/controls/segmented_control.h"
#include "platform/ui/main_window.h"
#include "platform/ui/navigator.h"

namespace distance {

namespace {

// At this rate the 50 samples of a calibration step take about 2.5 s.
constexpr double kSampleInterval = 0.05;  // seconds: 20 samples a second
constexpr const char* kClinometerHintTitle = "Measure distance";
constexpr const char* kClinometerHintText =
    "- Enter your eye height, from the ground to your eyes. \n- Pick a point on the ground. \n- Hold the device in "
    "front of you and align the top of the device with the point. \n- Tilt the device so the white line in the "
    "display covers the point. \n\nSee the 'Guide' for more info.";

}  // namespace

distanceC::distanceC() : kit_(this) {
    setWindowTitle(QStringLiteral("Clinometer"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("distance--distanceC { background: black; }"));
}

distanceC::~distanceC() { tearDown(); }

void distanceC::viewDidLoad() {
    store::UserDefaults& defaults = toolDefaults();
    const ToolServices& services = toolServices();

    cameraView = new CameraPreview(this);
    cameraView->setFit(CameraPreview::Fit::fill);
    aimLine_ = new QWidget(this);
    aimLine_->setAttribute(Qt::WA_TransparentForMouseEvents);
    aimLine_->setAttribute(Qt::WA_StyledBackground);
    aimLine_->setStyleSheet(QStringLiteral("background: white;"));

    // Motion first: the distance comes from gravity alone, with or without a picture.
    if (services.motion) motion_ = services.motion();
    // Made even without a motion source, so the other methods can use it unchecked; with no
    // samples it has no tilt and answers no distance.
    clino_ = std::make_unique<Clinometer>(motion_ ? motion_->kind() : services::MotionKind::gravity,
                                          storedOffsets(defaults));
    // The callback holds a bare this, so the motion has to be stopped before the screen goes; the
    // destructor does that through tearDown.
    if (motion_) motion_->start(kSampleInterval, [this](const services::MotionSample& s) { handleMotion(s); });

    unit = storedUnitIndex(defaults);
    hojd = storedLength(defaults, "hojd");

    const LengthBar lengths = lengthBar(QStringLiteral("Eye height"), QStringLiteral("Your eye height: metres, or feet and inches as 5'11\""), unit, this);
    topView_ = lengths.bar;
    auto* top = lengths.layout;
    connect(lengths.menu, &QPushButton::clicked, this, &distanceC::gotoMenu);
    inHeight = lengths.length;
    hojd = showLength(inHeight, hojd, unit);
    onLengthEntered(inHeight, [this] { textFieldShouldReturn(); });
    unitBar = lengths.unit;
    connect(unitBar, &ui::SegmentedControl::valueChanged, this, &distanceC::setUnit);
    distLabel = lengths.distance;
    calibrateBut = barButton(QStringLiteral("Calibrate"), topView_);
    connect(calibrateBut, &QPushButton::clicked, this, &distanceC::showCalibration);
    top->addWidget(calibrateBut);
    auto* help = barButton(QStringLiteral("?"), topView_);
    help->setMinimumWidth(40);
    connect(help, &QPushButton::clicked, this, [this] { kit_.transAlert(kClinometerHintTitle, kClinometerHintText); });
    top->addWidget(help);

    const ZoomBar bottom = zoomBar(this);
    buttonsView_ = bottom.bar;
    zoomSlider = bottom.slider;
    zoomSlider->setRange(100, 400);  // hundredths of the zoom factor
    zoomSlider->setValue(100);
    connect(zoomSlider, &QSlider::valueChanged, this, &distanceC::zoom);
    saveBut = saveButton(buttonsView_);
    connect(saveBut, &QPushButton::clicked, this, &distanceC::sparaDist);
    bottom.layout->addWidget(saveBut);

    // Called here as well because a resize that came before the widgets existed placed nothing.
    layoutBars();

    // The hint opens by itself once; the stored flag keeps it from coming back, and the ? button
    // still shows it.
    if (!defaults.boolean("firstClino")) {
        kit_.transAlert(kClinometerHintTitle, kClinometerHintText);
        defaults.set("firstClino", store::Value(true));
    }
    if (services.cameraAccess != nullptr) {
        gate_ = kit::makeCameraAccessKit(this, *services.cameraAccess, [this] { return setupAVsession(); });
        gate_->accessCamera();
    }
}

void distanceC::viewWillAppear() {
    if (navigator() != nullptr) navigator()->setNavigationBarHidden(true);
}

bool distanceC::setupAVsession() {
    if (!toolServices().discoverCameras) return false;
    camera_ = std::make_unique<ToolCamera>();
    // The picture callback keeps a guarded pointer, so a picture that comes after the preview has
    // gone is dropped.
    QPointer<CameraPreview> view = cameraView;
    const bool running = camera_->setup(toolServices().discoverCameras(), [view](QImage picture) {
        if (view) view->setPicture(std::move(picture));
    });
    if (!running) {
        // With camera_ null again after a failed setup, zoom and tearDown pass it by.
        camera_.reset();
        return false;
    }
    // The slider's first limit of 400 gives way to the camera's own: a maximum zoom of 2.5 becomes
    // 250.
    zoomSlider->setMaximum(int(std::lround(camera_->maxZoom() * 100)));
    return true;
}

void distanceC::resizeEvent(QResizeEvent* event) {
    ui::Screen::resizeEvent(event);
    layoutBars();
}

void distanceC::layoutBars() {
    if (cameraView == nullptr) return;
    cameraView->setGeometry(rect());
    const bool pad = ui::idiom() == ui::Idiom::pad;
    topView_->setGeometry(0, 0, width(), kTopBarHeight + (pad ? 10 : 0));
    buttonsView_->setGeometry(0, height() - kButtonBarHeight, width(), kButtonBarHeight);
    // The camera's centre line, across the picture.
    const QRectF picture = cameraView->pictureRect();
    // Three pixels high, from one above the centre to one below. The preview fills the screen, so
    // its coordinates serve here unchanged, but its geometry has to be set first.
    aimLine_->setGeometry(0, int(picture.center().y()) - 1, width(), 3);
}

void distanceC::handleMotion(const services::MotionSample& sample) {
    switch (clino_->sample(sample)) {
    case Clinometer::Sampled::tilt:
        visaVinkel();
        break;
    case Clinometer::Sampled::calibrating:
        // A panel that has been closed is not written to; its step still finishes.
        if (calibrateVC && calibrateVC->navigator() != nullptr && calibrateVC->calProgress)
            calibrateVC->calProgress->setValue(clino_->calibrationSamples() * 1000 / kCalibrationSamples);
        break;
    case Clinometer::Sampled::stepDone: {
        const int step = clino_->calibrationStep();
        // Offsets are stored only when step 2 ends: step 1 has just half of the answer, and later
        // steps change nothing.
        if (step == 2 && clino_->calibratedOffsets()) storeOffsets(toolDefaults(), *clino_->calibratedOffsets());
        if (calibrateVC && calibrateVC->navigator() != nullptr) {
            calibrateVC->calProgress->hide();
            calibrateVC->calibrationBtn->setEnabled(true);
            if (step == 1) calibrateVC->calibrationText->setText(QStringLiteral("Turn the device 180° and click again"));
            if (step == 2) calibrateVC->calibrationText->setText(QStringLiteral("Calibration finished"));
        }
        break;
    }
    }
}

void distanceC::visaVinkel() {
    // While locked, the saved distance stays in place and on display, though samples keep coming
    // in.
    if (lock) return;
    // With an eye height of 1.78 m and xa / za of 2 this is (1.78 - 0.12) * 2 = 3.32 m. It is
    // empty before the first tilt sample, and the save button is then disabled.
    distance = clino_->distance(hojd, unit);
    distLabel->setText(distance ? QString::fromStdString(distanceText(*distance, unit)) : QStringLiteral("-"));
    saveBut->setEnabled(distance.has_value());
}

void distanceC::setUnit(int index) {
    unit = index == 1 ? 1 : 0;
    storeUnitIndex(toolDefaults(), unit);
    visaVinkel();  // the camera's drop below the eye is a different number in the other unit
}

void distanceC::sparaDist() {
    // A press while locked only releases the distance and brings it up to date; saving again takes
    // another press.
    if (lock) {
        lock = false;
        saveBut->setText(QStringLiteral("SAVE"));
        visaVinkel();
        return;
    }
    // A height still being typed counts: what is saved is what the field shows.
    if (inHeight->isModified()) textFieldShouldReturn();
    // Checked after the height is taken, since taking it recomputes the distance.
    if (!distance || refuseUnusable(kit_, *distance, unit)) return;
    store::UserDefaults& defaults = toolDefaults();
    if (!saveDistance(defaults, *distance, unit, Precision::single)) return;
    storeUnitIndex(defaults, unit);
    saveBut->setText(QStringLiteral("UNLOCK"));
    lock = true;
}

void distanceC::textFieldShouldReturn() {
    hojd = takeLength(inHeight, unitBar, unit, "hojd");
    visaVinkel();  // the shown distance follows the height at once, not with the next sample
}

void distanceC::zoom(int sliderValue) {
    if (camera_) camera_->setZoom(sliderValue / 100.0);
}

void distanceC::showCalibration() {
    calibrateVC = dynamic_cast<calibrateC*>(performTransition("showCalibration", calibrateC::Handover{this}));
}

void distanceC::calibrate() {
    // Clears the sums and the count, so samples from now on go to the calibration until 50 are in.
    clino_->beginCalibrationStep();
    if (calibrateVC) {
        calibrateVC->calibrationBtn->setEnabled(false);
        calibrateVC->calProgress->setValue(0);
        calibrateVC->calProgress->show();
    }
}

// gotoMenu and the destructor both come here, so it can run twice for one screen; the checks cover
// a missing sensor or camera.
void distanceC::tearDown() {
    if (motion_) motion_->stop();
    if (camera_) camera_->stop();
}

void distanceC::gotoMenu() {
    tearDown();
    popSelf();
}

}  // namespace distance
