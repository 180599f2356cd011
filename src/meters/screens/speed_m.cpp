#include "meters/screens/speed_m.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "kit/widgets/custom_widgets.h"
#include "kit/widgets/measuring_screen.h"
#include "kit/widgets/speed_label.h"
#include "kit/widgets/preview_view.h"
#include "kit/widgets/program_cameras.h"
#include "kit/widgets/program_services.h"
#include "kit/widgets/translation_sheet.h"
#include "meters/screens/meter_services.h"
#include "meters/screens/setup_speed_m.h"
#include "meters/screens/speed_m_imprint.h"
#include "platform/capture/camera.h"
#include "platform/net/peer_link_config.h"
#include "platform/net/socket_peer_link.h"
#include "platform/net/unix_watch_link.h"
#include "platform/net/watch_link.h"
#include "platform/store/app_paths.h"
#include "platform/store/user_defaults.h"
#include "platform/ui/navigator.h"

namespace meters {

namespace {

constexpr double kPreviewInterval = 1.0 / 20;  // seconds of real time between preview pictures
// The slider holds whole numbers, so the zoom is counted in tenths: the range is 10 to 40 for 1x
// to 4x, and a value of 25 means 2.5x.
constexpr int kZoomSteps = 10;                 // zoom slider units per 1x
constexpr double kMaxZoom = 4;
constexpr const char* kInfoShownKey = "speedtMinfo";

// Gathers the program's own cameras, store, speech, photos and links for the session. The other
// constructor takes the same structure from its caller, so the screen can run with different
// services.
SpeedMSession::Services programServices() {
    SpeedMSession::Services s;
    s.discoverCameras = kit::programCameras;
    s.defaults = &store::UserDefaults::standard();
    s.photos = &meterPhotos();
    s.speaker = &meterSpeaker();
    s.temporaryDir = store::AppPaths::temporaryDir();
    s.wallClock = [] { return kit::wallClockNow(); };
    s.peerLinks = net::socketPeerLinkFactory(net::PeerLinkConfig::fromPlatform());
    s.watchLinks = net::unixWatchLinkFactory(net::defaultWatchSocketPath());
    s.stampSnapshot = stampSpeedMSnapshot;
    return s;
}

QLabel* overlayLabel(QWidget* parent, int pixels, int weight) {
    auto* label = new QLabel(parent);
    QFont font = label->font();
    font.setPixelSize(pixels);
    font.setWeight(static_cast<QFont::Weight>(weight));
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    return label;
}

// With no blur and an offset of one pixel the shadow is a hard edge that keeps the figures
// readable on a bright picture. An alpha of 102 out of 255 is 40 percent. The label owns the
// effect once it is set.
void castShadow(QLabel* label) {
    auto* shadow = new QGraphicsDropShadowEffect(label);
    shadow->setColor(QColor(0, 0, 0, 102));
    shadow->setOffset(1, 1);
    shadow->setBlurRadius(0);
    label->setGraphicsEffect(shadow);
}

}  // namespace

speedM::speedM() : speedM(programServices()) {}

// The observer is set last because its methods use the widgets without checking them: a call from
// the session before buildView would meet null pointers.
speedM::speedM(Services services) : preview_(kPreviewInterval), session_(std::move(services)) {
    setWindowTitle(QStringLiteral("Duroz I"));
    buildView();
    session_.setObserver(this);
}

speedM::~speedM() { tearDown(); }

// Runs from the destructor, gotoMenu and viewDidDisappear, so it can run more than once for one
// screen, and both steps have to allow that. The lifetime ends first, so a picture still on its
// way while the session shuts down is dropped and does not reach the camera view.
void speedM::tearDown() {
    lifetime_.end();      // no preview picture is shown any more
    session_.tearDown();  // joins the frame queue and ends the links
}

// ---------------------------------------------------------------------------------------------
// The view

void speedM::buildView() {
    setStyleSheet(QStringLiteral("background-color: black;"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    cameraView_ = new kit::PreviewView(this);
    cameraView_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The entry zones: 60 x 100 pixels of the 1280 x 720 frame at each side.
    cameraView_->setZoneSize(60.0 / 1280, 100.0 / 720);
    cameraView_->trackZone()->setVisible(false);
    root->addWidget(cameraView_);

    // This layout belongs to the camera view, not to the root layout, so its rows lie over the
    // picture and take no room from it.
    auto* overlay = new QVBoxLayout(cameraView_);
    overlay->setContentsMargins(16, 8, 16, 16);

    // The speed and its unit at the top; the remote camera's icon and label at the top right.
    // The link's corner and a spacer of its width on the left keep the speed in the middle.
    constexpr int kLinkWidth = 200;
    auto* top = new QHBoxLayout;
    top->addSpacing(kLinkWidth);
    top->addStretch(1);
    speedText_ = overlayLabel(cameraView_, 110, QFont::Thin);
    speedText_->setTextFormat(Qt::RichText);
    speedText_->setText(QStringLiteral("00"));
    unitText_ = overlayLabel(cameraView_, 34, QFont::Normal);
    castShadow(speedText_);
    castShadow(unitText_);
    top->addWidget(speedText_, 0, Qt::AlignBottom);
    top->addSpacing(8);
    top->addWidget(unitText_, 0, Qt::AlignBottom);
    top->addStretch(1);
    auto* link = new QVBoxLayout;
    remoteCamIcon_ = overlayLabel(cameraView_, 14, QFont::Bold);
    remoteCamLabel_ = overlayLabel(cameraView_, 13, QFont::Normal);
    remoteCamLabel_->setWordWrap(true);
    remoteCamLabel_->setFixedWidth(kLinkWidth);
    remoteCamLabel_->setAlignment(Qt::AlignRight | Qt::AlignTop);
    remoteCamIcon_->hide();
    remoteCamLabel_->hide();
    link->addWidget(remoteCamIcon_, 0, Qt::AlignRight);
    link->addWidget(remoteCamLabel_, 0, Qt::AlignRight);
    link->addStretch(1);
    top->addLayout(link);
    overlay->addLayout(top);

    motionLabel_ = overlayLabel(cameraView_, 16, QFont::Normal);
    motionLabel_->setText(QStringLiteral("Too much motion: hold the camera still"));
    motionLabel_->setAlignment(Qt::AlignCenter);
    motionLabel_->hide();
    overlay->addWidget(motionLabel_);

    noticeLabel_ = overlayLabel(cameraView_, 15, QFont::Normal);
    noticeLabel_->setWordWrap(true);
    noticeLabel_->setAlignment(Qt::AlignCenter);
    noticeLabel_->setFixedWidth(600);  // a wrapped text gets its height for this width
    noticeLabel_->setStyleSheet(
        QStringLiteral("color: white; background: rgba(0, 0, 0, 150); border-radius: 6px; padding: 6px 10px;"));
    noticeLabel_->hide();
    overlay->addWidget(noticeLabel_, 0, Qt::AlignHCenter);

    // The zoom at the right, over the picture.
    auto* middle = new QHBoxLayout;
    middle->addStretch(1);
    camZoomSlider_ = new QSlider(Qt::Vertical, cameraView_);
    camZoomSlider_->setRange(kZoomSteps, static_cast<int>(kMaxZoom * kZoomSteps));
    camZoomSlider_->setValue(kZoomSteps);
    camZoomSlider_->setToolTip(QStringLiteral("Zoom"));
    camZoomSlider_->setStyleSheet(QStringLiteral(
        "QSlider { background: transparent; } QSlider::groove:vertical { background: rgba(255, 255, 255, 120);"
        " width: 4px; border-radius: 2px; } QSlider::handle:vertical { background: white; height: 18px;"
        " margin: 0 -7px; border-radius: 9px; }"));
    // Stays hidden until the session reports zoomShown. The signal is connected after the starting
    // value is set, so building the view sends no zoom to the session.
    camZoomSlider_->hide();
    connect(camZoomSlider_, &QSlider::valueChanged, this, &speedM::zoomCamera);
    middle->addWidget(camZoomSlider_);
    overlay->addLayout(middle, 1);

    // The tracked position across the picture, the last snapshot at the bottom right.
    auto* trackRow = new QHBoxLayout;
    tracktionSlider_ = new QSlider(Qt::Horizontal, cameraView_);
    // The range is the frame's width in pixels, so the session's sliderValue can be set without
    // scaling: 640 stands in the middle.
    tracktionSlider_->setRange(0, 1280);
    // This slider only displays. Clicks pass through to what lies below, and without focus the
    // arrow keys cannot move it.
    tracktionSlider_->setAttribute(Qt::WA_TransparentForMouseEvents);
    tracktionSlider_->setFocusPolicy(Qt::NoFocus);
    tracktionSlider_->setStyleSheet(QStringLiteral(
        "QSlider { background: transparent; } QSlider::groove:horizontal { background: transparent; height: 8px; }"
        "QSlider::handle:horizontal { background: rgb(255, 204, 0); width: 10px; border-radius: 5px; }"));
    // Its room is kept while hidden, so the snapshot stays at the right.
    QSizePolicy keep = tracktionSlider_->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    tracktionSlider_->setSizePolicy(keep);
    tracktionSlider_->hide();
    trackRow->addWidget(tracktionSlider_, 1);
    snapImg_ = new QLabel(cameraView_);
    snapImg_->setFixedSize(192, 108);
    snapImg_->setScaledContents(true);
    snapImg_->setStyleSheet(QStringLiteral("background: transparent;"));
    trackRow->addWidget(snapImg_, 0, Qt::AlignBottom);
    overlay->addLayout(trackRow);

    auto* controls = new QHBoxLayout;
    // Makes a button on the overlay and ties its action to this screen, so the connection ends
    // with the screen.
    auto addButton = [&](const QString& title, auto action) {
        auto* b = kit::overlayButton(title, cameraView_);
        connect(b, &QPushButton::clicked, this, action);
        return b;
    };
    auto* left = new QHBoxLayout;
    auto* right = new QHBoxLayout;
    // The left and right groups get the same stretch, which keeps START in the middle as long as
    // their buttons fit, even when the tour button appears or disappears.
    controls->addLayout(left, 1);
    left->addWidget(addButton(QStringLiteral("Back"), [this] { gotoMenu(); }));
    tourBtn_ = addButton(QStringLiteral("Tour"), [this] { showScene("tourSpeedM"); });
    tourBtn_->hide();
    left->addWidget(tourBtn_);
    left->addStretch();
    startBtn_ = addButton(QStringLiteral("START"), [this] { startTracking(); });
    kit::styleStartButton(startBtn_);
    setMainAction(startBtn_);
    controls->addWidget(startBtn_);
    controls->addLayout(right, 1);
    right->addStretch();
    right->addWidget(addButton(QStringLiteral("Results"), [this] { showResults(); }));
    right->addWidget(addButton(QStringLiteral("Settings"), [this] { showSetup(); }));
    overlay->addLayout(controls);
}

// ---------------------------------------------------------------------------------------------
// Life cycle

void speedM::viewDidLoad() { session_.open(); }

// Runs on each appearance, so also on the return from the settings or results; session_.appear()
// is therefore called many times for a single open().
void speedM::viewWillAppear() {
    if (navigator() != nullptr) {
        navigator()->setNavigationBarHidden(true);
        // The tour is offered once its screen is part of this build.
        tourAvailable_ = navigator()->registry().isRegistered("tourSpeedM");
        // viewChanged applies the same rule, so the button also follows a remote camera that is
        // switched on or off while the screen shows. The two conditions must stay alike.
        tourBtn_->setVisible(tourAvailable_ && !session_.view().remoteCamShown);
    }
    session_.appear();
}

void speedM::viewDidAppear() {
    // The notice, on the first visit ever.
    store::UserDefaults& defaults = kit::programDefaults();
    // The mark is stored before the alert opens, so the notice does not come again even if the
    // program ends while it is showing.
    if (defaults.integer(kInfoShownKey) < 1) {
        defaults.set(kInfoShownKey, store::Value(1));
        kit::showTranslatableAlert(this, QStringLiteral("Duroz I"),
                                   QStringLiteral("Duroz I is an older tracker, kept in the program for those who "
                                                  "know it. 'Live Speed' should be the first choice for measuring in "
                                                  "real time."),
                                   false);
    }
}

// A screen that is merely covered must keep its session: the settings screen was handed a pointer
// to this one and acts on it at once.
void speedM::viewDidDisappear() {
    // Popped by any way (not covered by the settings or results): the capture ends now.
    if (kit::leftItsStack(this)) tearDown();
}

// ---------------------------------------------------------------------------------------------
// What the session shows

void speedM::frameSearched(const image::FramePtr& frame) {
    // Offers the searched frame to the preview, which is set up with kPreviewInterval and hands a
    // picture back to the callback. The callback captures this, so it is wrapped in lifetime_ and
    // does nothing after tearDown. The image is moved into the view to avoid a copy.
    preview_.offer(frame, lifetime_.wrap([this](QImage& image) { cameraView_->setPicture(std::move(image)); }));
}

// Applies the whole state at each call, so the session need not say what has changed and a
// repeated call with the same view does no harm. Only the notice is compared first.
void speedM::viewChanged(const SpeedMView& view) {
    startBtn_->setText(QString::fromStdString(view.startTitle));
    // The zones stay off the bars of a picture narrower than the frame (a 4:3 mode), which lies in
    // the middle of it.
    const int pictureWidth = static_cast<int>(std::lround(view.picture.width() * image::Frame::kWidth));
    // The picture's width comes as a share of the frame: a 4:3 mode at full height has a share of
    // 0.75, and 0.75 x 1280 gives 960 pixels.
    cameraView_->setSourceSize(pictureWidth, image::Frame::kHeight);
    cameraView_->leftZone()->setVisible(view.leftZoneShown);
    cameraView_->rightZone()->setVisible(view.rightZoneShown);
    cameraView_->leftZone()->setHighlighted(view.leftLit);
    cameraView_->rightZone()->setHighlighted(view.rightLit);
    tracktionSlider_->setVisible(view.sliderShown);
    tracktionSlider_->setValue(static_cast<int>(std::lround(view.sliderValue)));
    camZoomSlider_->setVisible(view.zoomShown);
    motionLabel_->setVisible(view.motionWarning);
    // An unchanged notice is left alone, which saves working out its height at each update. An
    // empty one hides the label.
    if (noticeLabel_->text().toStdString() != view.notice) {
        noticeLabel_->setText(QString::fromStdString(view.notice));
        noticeLabel_->setVisible(!view.notice.empty());
        // The overlay's rows would squeeze a wrapped text to one line: it keeps the height its words need.
        noticeLabel_->setMinimumHeight(noticeLabel_->heightForWidth(noticeLabel_->width()));
    }
    // A style sheet replaces the earlier one as a whole, so the transparent background has to be
    // repeated along with the colour. Both labels change together.
    const QString colour = view.darkLabels ? QStringLiteral("rgb(13, 38, 55)") : QStringLiteral("white");
    for (QLabel* label : {speedText_, unitText_})
        label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colour));
    unitText_->setText(QString::fromStdString(view.unitText));
    speedText_->setVisible(view.speedShown);
    unitText_->setVisible(view.speedShown);
    remoteCamIcon_->setVisible(view.remoteCamShown);
    remoteCamLabel_->setVisible(view.remoteCamShown);
    tourBtn_->setVisible(tourAvailable_ && !view.remoteCamShown);
    // The icon's colour: yellow connecting, green connected, red no connection.
    const QString icon = QString::fromStdString(view.linkIcon);
    // Green is tested before red, and any other name gives yellow. An empty name would also give
    // yellow, but the icon's text is then empty too, so no colour is seen.
    const QString tint = icon.contains(QStringLiteral("green"))  ? QStringLiteral("rgb(52, 199, 89)")
                         : icon.contains(QStringLiteral("red"))  ? QStringLiteral("rgb(255, 59, 48)")
                                                                 : QStringLiteral("rgb(255, 204, 0)");
    remoteCamIcon_->setText(icon.isEmpty() ? QString() : QStringLiteral("\u25cf Remote Cam"));
    remoteCamIcon_->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(tint));
    remoteCamLabel_->setText(QString::fromStdString(view.linkText));
    // The settings screen shows the same link text under its switch. The guarded pointer becomes
    // null when that screen is deleted, so updates simply stop.
    if (!setupM_.isNull()) setupM_->setConnectionText(QString::fromStdString(view.linkText));
}

// Shows new figures directly, without waiting for the next viewChanged to make the labels visible.
// Activating the layout at once gives the labels their new places now; otherwise this would wait
// for the event loop, and wider figures could be cut off until then.
void speedM::speedShown(const std::string& text, int decimals) {
    kit::showSpeedFigures(speedText_, text, decimals);
    speedText_->show();
    unitText_->show();
    if (QLayout* layout = cameraView_->layout()) layout->activate();
}

// A file that cannot be read gives a null pixmap, and the label then shows nothing.
void speedM::snapshotShown(const std::filesystem::path& file) {
    QPixmap picture(QString::fromStdString(file.string()));
    snapImg_->setPixmap(picture);
}

void speedM::snapshotCleared() { snapImg_->clear(); }

void speedM::alertRaised(const std::string& title, const std::string& message) {
    kit::showTranslatableAlert(this, QString::fromStdString(title), QString::fromStdString(message), false);
}

void speedM::cameraProblem(const std::string& message) { kit::showCameraProblem(this, message); }

// Passes the result on to the observer, if one is set. The screen itself shows nothing here: its
// figures come through speedShown, and the second argument is not used.
void speedM::resultMeasured(const SpeedMResult& result, bool) {
    if (resultObserver_) resultObserver_(result);
}

// ---------------------------------------------------------------------------------------------
// Actions and transitions

void speedM::zoomCamera() { session_.zoomCamera(static_cast<double>(camZoomSlider_->value()) / kZoomSteps); }

void speedM::setFPS(bool slow) {
    // The zoom goes back to 1 with the frame rate.
    const QSignalBlocker quiet(camZoomSlider_);
    // With its signals blocked the slider returns to 10, which is 1x, without zoomCamera being
    // called; the session hears of the change through setFPS alone.
    camZoomSlider_->setValue(kZoomSteps);
    session_.setFPS(slow);
}

// The cast gives null when the transition brings no settings screen. The link text is written
// right away, because viewChanged would deliver it only with the session's next update, and until
// then the new screen would not show the state of the link.
void speedM::showSetup() {
    setupM_ = qobject_cast<setupSpeedM*>(performTransition("showSetupM", SetupSpeedMHandover{false, this}));
    if (!setupM_.isNull()) setupM_->setConnectionText(QString::fromStdString(session_.view().linkText));
}

void speedM::showResults() { performTransition("showResultsM", session_.resultsHandover()); }

// The order matters: the session is told of the leaving while it still runs, then the capture and
// links end, and only then is the screen popped. The disappearance that follows may call tearDown
// again.
void speedM::gotoMenu() {
    session_.leave();
    tearDown();
    popSelf();
}

void registerSpeedM(ui::SceneRegistry& registry) { registry.registerScene<speedM>("speedM"); }

}  // namespace meters
