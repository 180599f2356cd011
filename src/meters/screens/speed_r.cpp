#include "meters/screens/speed_r.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "kit/widgets/camera_gate.h"
#include "kit/widgets/controller_kit.h"
#include "kit/widgets/custom_widgets.h"
#include "kit/widgets/preview_view.h"
#include "kit/widgets/program_cameras.h"
#include "kit/widgets/program_services.h"
#include "kit/widgets/snapshot.h"
#include "kit/widgets/measuring_screen.h"
#include "kit/widgets/speed_label.h"
#include "meters/screens/setup_speed_r.h"
#include "platform/image/frame.h"
#include "platform/image/qimage_bridge.h"
#include "platform/net/peer_link_config.h"
#include "platform/net/socket_peer_link.h"
#include "platform/services/photo_library.h"
#include "platform/store/app_paths.h"
#include "platform/text/plain_number.h"
#include "platform/ui/navigator.h"
#include "platform/ui/scene_registry.h"

namespace meters {

namespace {

constexpr double kSpeedRPreviewInterval = 1.0 / 20;  // seconds of real time between preview pictures
constexpr int kSensSteps = 1000;                     // the slider's steps from 0 to 1

// The watched band: frame columns 600 to 679 and rows 80 to 639.
constexpr double kBandWidth = 80.0 / image::Frame::kWidth;
constexpr double kBandHeight = 560.0 / image::Frame::kHeight;

// The finish frame's stamp: the value at (10, 5) in 64-pixel type, the date at (10, 680) in
// 32-pixel type, white with a dark shadow.
std::optional<std::vector<uint8_t>> stampFinishFrame(const image::BgraImage& picture, const std::string& valueLine,
                                                     const std::string& dateLine, std::string* error) {
    const kit::SnapshotLayout layout{64, QPointF(10, 5), 32, QPointF(10, 680)};
    const QImage imprinted = kit::imprintLines(image::viewAsQImage(picture), QString::fromStdString(valueLine),
                                               QString::fromStdString(dateLine), layout, QColor(0, 0, 0, 153));
    if (imprinted.isNull()) {
        if (error) *error = "No image";
        return std::nullopt;
    }
    return kit::snapshotJpeg(imprinted, valueLine, error);
}

// The session's snapshots are stamped by this screen unless the caller brings its own stamp.
speedR::Services withStamp(speedR::Services services) {
    if (!services.session.stampSnapshot) services.session.stampSnapshot = stampFinishFrame;
    return services;
}

QLabel* overlayLabel(QWidget* parent, int pixelSize) {
    auto* label = new QLabel(parent);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    auto* shadow = new QGraphicsDropShadowEffect(label);
    shadow->setColor(QColor(0, 0, 0, 128));
    shadow->setOffset(1, 1);
    shadow->setBlurRadius(0);
    label->setGraphicsEffect(shadow);
    return label;
}

}  // namespace

speedR::Services speedR::programServices() {
    // The album outlives every screen, so a save in flight finishes; the trigger's references and
    // counter are kept from one visit to the next.
    static services::FolderPhotoLibrary photos(store::AppPaths::picturesDir());
    static const auto trigger = std::make_shared<StripTrigger>();
    Services s;
    s.session.discoverCameras = kit::programCameras;
    s.session.defaults = &kit::programDefaults();
    s.session.photos = &photos;
    s.session.linkFactory = net::socketPeerLinkFactory(net::PeerLinkConfig::fromPlatform());
    s.session.wallClock = kit::wallClockNow;
    s.session.trigger = trigger;
    s.session.temporaryDir = store::AppPaths::temporaryDir();
    s.cameraAccess = &kit::programCameraAccess();
    return s;
}

speedR::speedR() : speedR(programServices()) {}

speedR::speedR(Services services)
    : services_(withStamp(std::move(services))), preview_(kSpeedRPreviewInterval), session_(services_.session) {
    setWindowTitle(QStringLiteral("Divad E"));
    buildView();
    session_.setObserver(this);
}

speedR::~speedR() { tearDown(); }

void speedR::tearDown() {
    lifetime_.end();      // no preview picture is shown any more
    session_.tearDown();  // joins the frame queue, ends the link, cancels the delayed calls
}

// ---------------------------------------------------------------------------------------------
// The view

void speedR::buildView() {
    setStyleSheet(QStringLiteral("background-color: black;"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    cameraView_ = new kit::PreviewView(this);
    cameraView_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    cameraView_->setZoneSize(kBandWidth, kBandHeight);
    cameraView_->leftZone()->hide();
    cameraView_->rightZone()->hide();
    cameraView_->trackZone()->show();
    root->addWidget(cameraView_);

    auto* overlay = new QVBoxLayout(cameraView_);
    overlay->setContentsMargins(16, 8, 16, 16);

    // The value and its unit over the top of the picture, the status line under them.
    auto* speedRow = new QHBoxLayout;
    speedRow->addStretch();
    speedText_ = overlayLabel(cameraView_, 110);
    speedText_->setTextFormat(Qt::RichText);
    kit::showSpeedFigures(speedText_, "00", 0);
    unitText_ = overlayLabel(cameraView_, 34);
    speedRow->addWidget(speedText_, 0, Qt::AlignBottom);
    speedRow->addSpacing(8);
    speedRow->addWidget(unitText_, 0, Qt::AlignBottom);
    speedRow->addStretch();
    overlay->addLayout(speedRow);
    // Under the value: the measured time and how far it may be off.
    timeText_ = overlayLabel(cameraView_, 24);
    timeText_->setAlignment(Qt::AlignCenter);
    overlay->addWidget(timeText_);
    infoLabel_ = overlayLabel(cameraView_, 22);
    infoLabel_->setAlignment(Qt::AlignCenter);
    infoLabel_->setWordWrap(true);
    overlay->addWidget(infoLabel_);

    // The sensitivity on the right: a vertical slider, its minimum at the bottom.
    auto* middle = new QHBoxLayout;
    middle->addStretch();
    auto* sensBox = new QVBoxLayout;
    sensLabel_ = overlayLabel(cameraView_, 18);
    sensLabel_->setAlignment(Qt::AlignCenter);
    sensSlider_ = new QSlider(Qt::Vertical, cameraView_);
    sensSlider_->setRange(0, kSensSteps);
    sensSlider_->setMinimumHeight(220);
    sensSlider_->setToolTip(QStringLiteral("Trigger sensitivity"));
    sensSlider_->setValue(static_cast<int>(std::lround(session_.sensitivity() * kSensSteps)));
    connect(sensSlider_, &QSlider::valueChanged, this, &speedR::changeSens);
    sensBox->addWidget(sensLabel_);
    sensBox->addWidget(sensSlider_, 0, Qt::AlignHCenter);
    middle->addLayout(sensBox);
    overlay->addStretch();
    overlay->addLayout(middle);
    overlay->addStretch();

    // The controls along the bottom: Back and Reconnect on the left, START in the middle, the
    // settings on the right.
    auto* controls = new QHBoxLayout;
    auto addButton = [&](const QString& title, auto action) {
        auto* b = kit::overlayButton(title, cameraView_);
        connect(b, &QPushButton::clicked, this, action);
        return b;
    };
    auto* left = new QHBoxLayout;
    auto* right = new QHBoxLayout;
    controls->addLayout(left, 1);
    left->addWidget(addButton(QStringLiteral("Back"), [this] { goBack(); }));
    reconnectBtn_ = addButton(QStringLiteral("Reconnect"), [this] { reConnect(); });
    reconnectBtn_->hide();
    left->addWidget(reconnectBtn_);
    left->addStretch();
    startBtn_ = addButton(QStringLiteral("START"), [this] { startTracking(); });
    kit::styleStartButton(startBtn_);
    setMainAction(startBtn_);
    controls->addWidget(startBtn_);
    controls->addLayout(right, 1);
    right->addStretch();
    right->addWidget(addButton(QStringLiteral("Settings"), [this] { showSetup(); }));
    overlay->addLayout(controls);

    viewChanged(session_.view());
    changeSens();
}

void speedR::changeSens() {
    const float value = static_cast<float>(sensSlider_->value()) / kSensSteps;
    session_.setSensitivity(value);
    sensLabel_->setText(QString::fromStdString(text::writeFixed(value, 2)));
}

// ---------------------------------------------------------------------------------------------
// Life cycle

void speedR::viewDidLoad() {
    if (services_.cameraAccess == nullptr) {
        setupAVsession();
        return;
    }
    gate_ = kit::makeCameraAccessKit(this, *services_.cameraAccess, [this] { return setupAVsession(); });
    gate_->accessCamera();
}

bool speedR::setupAVsession() {
    // Without a picture the session has said why; the gate's general alert would say it again.
    session_.open();
    return true;
}

void speedR::viewWillAppear() {
    if (navigator()) navigator()->setNavigationBarHidden(true);
    session_.appear();  // also back from the settings: the role and the unit follow the record
}

void speedR::viewDidDisappear() {
    // Popped by any way (not covered by the settings): the capture and the link end now, not when
    // the screen is finally deleted.
    if (kit::leftItsStack(this)) tearDown();
}

// ---------------------------------------------------------------------------------------------
// What the session shows

void speedR::frameArrived(const image::FramePtr& frame) {
    preview_.offer(frame, lifetime_.wrap([this](QImage& image) { cameraView_->setPicture(std::move(image)); }));
}

void speedR::viewChanged(const SpeedRView& view) {
    startBtn_->setText(QString::fromStdString(view.startTitle));
    kit::ZoneMarker* band = cameraView_->trackZone();
    band->setColor(view.zoneImage == kZoneArmedImage ? QColor(230, 40, 40) : QColor(40, 200, 70));
    band->setHighlighted(view.zoneLit);
    infoLabel_->setText(QString::fromStdString(view.info));
    infoLabel_->setStyleSheet(view.infoAlarm ? QStringLiteral("color: rgb(255, 59, 48); background: transparent;")
                                             : QStringLiteral("color: white; background: transparent;"));
    unitText_->setText(QString::fromStdString(view.unitText));
    timeText_->setText(QString::fromStdString(view.timeLine));
    timeText_->setVisible(!view.timeLine.empty());
    reconnectBtn_->setVisible(view.reconnectShown);
}

void speedR::speedShown(const std::string& text, int decimals) {
    kit::showSpeedFigures(speedText_, text, decimals);
    if (QLayout* layout = cameraView_->layout()) layout->activate();  // the unit moves with the figures
}

void speedR::syncChanged(const SyncDisplay& display) { showSync(display); }

void speedR::showSync(const SyncDisplay& display) {
    if (setRemote_.isNull()) return;
    setRemote_->displaySync(QString::fromStdString(display.text), display.progress, display.syncEnabled);
}

void speedR::alertRaised(const std::string& title, const std::string& message) {
    kit::popAlert(this, QString::fromStdString(title), QString::fromStdString(message));
}

void speedR::cameraProblem(const std::string& message) {
    kit::showCameraProblem(this, message);
}

void speedR::resultMeasured(const TimingResult& result) {
    if (resultObserver_) resultObserver_(result);
}

// ---------------------------------------------------------------------------------------------
// Transitions

void speedR::showSetup() {
    setRemote_ = qobject_cast<setupSpeedR*>(performTransition("showRemoteSetup", setupSpeedR::Handover{this}));
    if (setRemote_.isNull()) return;
    // A settings screen opened again shows where the synchronisation stands, not its first words.
    const SyncDisplay now = session_.syncDisplay();
    if (!now.text.empty()) {
        showSync(now);
    } else if (session_.settings().mode == TimingMode::diravErovi) {
        // The role was chosen on an earlier visit: the search starts as if it were chosen now (its
        // segment is selected already, and choosing it again does nothing).
        setRemote_->searchForStartSender();
    }
}

void speedR::goBack() {
    tearDown();
    popSelf();
}

void registerSpeedRScenes(ui::SceneRegistry& registry) {
    registry.registerScene<speedR>("speedR");
    registerSetupSpeedR(registry);
}

}  // namespace meters
