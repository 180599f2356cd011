/*
 * Shows the live picture with the speed, the zones and the buttons over it, and leaves the
 * measuring to session_. The session reports back through the observer methods, which put frames,
 * view state, speeds and alerts on the widgets; START and the life-cycle methods call the session
 * in turn. The screen opens the session in viewDidLoad and applies changed settings on the way
 * back from the setup screen. tearDown ends the preview callbacks and then the session, and has to
 * run before the widgets go.
 */
#include "live/screens/live_speed.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "kit/widgets/custom_widgets.h"
#include "kit/widgets/measuring_screen.h"
#include "kit/widgets/program_cameras.h"
#include "kit/widgets/translation_sheet.h"
#include "kit/widgets/preview_view.h"
#include "kit/widgets/snapshot.h"
#include "kit/widgets/speed_label.h"
#include "platform/capture/camera.h"
#include "platform/dispatch/main_queue.h"
#include "platform/image/qimage_bridge.h"
#include "platform/services/photo_library.h"
#include "platform/services/speaker.h"
#include "platform/settings/platform_settings.h"
#include "platform/store/app_paths.h"
#include "platform/store/user_defaults.h"
#include "platform/ui/navigator.h"
#include "platform/ui/scene_registry.h"

namespace live {

namespace {

constexpr double kPreviewInterval = 1.0 / 20;  // seconds of real time between preview pictures

// The album's picture: the speed and date drawn onto the mid frame, as JPEG.
std::optional<std::vector<uint8_t>> stampSnapshot(const image::BgraImage& picture, const std::string& speedLine,
                                                  const std::string& dateLine, std::string* error) {
    const QImage imprinted = kit::imprintSnapshot(image::viewAsQImage(picture), QString::fromStdString(speedLine),
                                             QString::fromStdString(dateLine));
    // Each failure writes to error without a check, so the caller has to pass a valid pointer.
    if (imprinted.isNull()) {
        *error = "No image";
        return std::nullopt;
    }
    auto jpeg = kit::snapshotJpeg(imprinted, speedLine, error);
    // Replaces whatever snapshotJpeg wrote to error with one fixed message.
    if (!jpeg) *error = "Could not compress image";
    return jpeg;
}

// Gathers the services of the running program for the default constructor. The album and the
// speaker are handed out as plain pointers to function statics, made at the first call, so a
// screen must not delete them.
LiveSpeed::Services programServices() {
    // The album and the voice outlive every screen: a save or an utterance in flight finishes.
    static services::FolderPhotoLibrary photos(store::AppPaths::picturesDir());
    static const std::unique_ptr<services::Speaker> speaker =
        services::makeSpeaker(settings::platform()->audioEnabled());
    LiveSpeed::Services s;
    s.discoverCameras = kit::programCameras;
    s.defaults = &store::UserDefaults::standard();
    s.photos = &photos;
    s.speaker = speaker.get();
    s.deviceModel = settings::platform()->deviceModel();
    // Passed as a function, as is the human detector below, so nothing is loaded until the session
    // calls it.
    s.loadModel = [] { return vision::loadObjectDetector(vision::defaultObjectModelFiles()); };
    s.makeHumanDetector = [] { return vision::makeHumanDetector(); };
    s.temporaryDir = store::AppPaths::temporaryDir();
    return s;
}

// The session's snapshots are drawn with this screen's imprint unless the caller brings its own.
LiveSpeed::Services withStamp(LiveSpeed::Services services) {
    // Filled in only when empty, so a caller of the Services constructor can supply its own
    // drawing.
    if (!services.stampSnapshot) services.stampSnapshot = stampSnapshot;
    return services;
}

}  // namespace

LiveSpeed::LiveSpeed() : LiveSpeed(programServices()) {}

// buildView reads the speed unit from session_, so the session has to exist by then. The observer
// is set last because its callbacks use the labels, zones and buttons that buildView creates.
LiveSpeed::LiveSpeed(Services services) : preview_(kPreviewInterval), session_(withStamp(std::move(services))) {
    buildView();
    session_.setObserver(this);
}

LiveSpeed::~LiveSpeed() { tearDown(); }

// goBack, viewDidDisappear and the destructor all come here, so it can run more than once for one
// screen, and both steps have to bear repeating.
void LiveSpeed::tearDown() {
    lifetime_.end();       // no preview picture is shown any more
    session_.tearDown();   // joins the capture thread: no frame is handled after this
}

// ---------------------------------------------------------------------------------------------
// The view

void LiveSpeed::buildView() {
    setStyleSheet(QStringLiteral("background-color: black;"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    cameraView_ = new kit::PreviewView(this);
    cameraView_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    root->addWidget(cameraView_);

    // The speed and its unit over the top of the picture.
    auto* overlay = new QVBoxLayout(cameraView_);
    // This layout belongs to cameraView_ itself, which puts the labels and buttons over the
    // picture instead of below it. speedShown fetches it again through cameraView_->layout().
    overlay->setContentsMargins(16, 8, 16, 16);
    auto* speedRow = new QHBoxLayout;
    speedRow->addStretch();
    speedText_ = new QLabel(QStringLiteral("00"), cameraView_);
    QFont speedFont = speedText_->font();
    speedFont.setPixelSize(110);
    speedFont.setWeight(QFont::Thin);
    speedText_->setFont(speedFont);
    speedText_->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    speedText_->setTextFormat(Qt::RichText);
    unitText_ = new QLabel(QString::fromStdString(session_.setUp().speedUnit), cameraView_);
    QFont unitFont = unitText_->font();
    unitFont.setPixelSize(34);
    unitText_->setFont(unitFont);
    unitText_->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    for (QLabel* label : {speedText_, unitText_}) {
        // An effect serves a single widget, and setGraphicsEffect takes ownership of it, so each
        // label gets its own.
        auto* shadow = new QGraphicsDropShadowEffect(label);
        // An alpha of 102 out of 255 is 40 percent black; the blur radius of 0 below keeps the
        // shadow's edge sharp.
        shadow->setColor(QColor(0, 0, 0, 102));
        shadow->setOffset(1, 1);
        shadow->setBlurRadius(0);
        label->setGraphicsEffect(shadow);
    }
    speedRow->addWidget(speedText_, 0, Qt::AlignBottom);
    speedRow->addSpacing(8);
    speedRow->addWidget(unitText_, 0, Qt::AlignBottom);
    speedRow->addStretch();
    overlay->addLayout(speedRow);
    overlay->addStretch();

    // The controls along the bottom.
    auto* controls = new QHBoxLayout;
    auto addButton = [&](const QString& title, auto action) {
        auto* b = kit::overlayButton(title, cameraView_);
        connect(b, &QPushButton::clicked, this, action);
        return b;
    };
    // Back on the left, START in the middle, the other screens on the right.
    auto* left = new QHBoxLayout;
    auto* right = new QHBoxLayout;
    // Both side layouts have stretch 1 and share the remaining width, which holds START in the
    // middle although one button stands on the left and two on the right.
    controls->addLayout(left, 1);
    left->addWidget(addButton(QStringLiteral("Back"), [this] { goBack(); }));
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

void LiveSpeed::resizeEvent(QResizeEvent* event) {
    ui::Screen::resizeEvent(event);
    // viewWillAppear reads this flag and does not ask the session to reevaluate before the screen
    // has had a size.
    didLayout_ = true;  // viewDidLayoutSubviews: the preview follows the layout by itself
}

// ---------------------------------------------------------------------------------------------
// Life cycle

void LiveSpeed::viewDidLoad() { session_.open(); }

void LiveSpeed::viewWillAppear() {
    // True only after showSetup. The first appearance and a return from the results skip this
    // block, as no settings were changed there.
    if (fromSetup_) {
        fromSetup_ = false;
        // Has to come first: the unit and the tracking mode read below are those of the newly
        // applied settings.
        session_.applySettings();
        const LiveSet& set = session_.setUp();
        unitText_->setText(QString::fromStdString(set.speedUnit));
        const Size zone = zoneSizeFor(session_.trackMode());
        cameraView_->setZoneSize(zone.width, zone.height);
        if (didLayout_) session_.reevaluate();
    }
    if (navigator()) navigator()->setNavigationBarHidden(true);
}

void LiveSpeed::viewDidDisappear() {
    // Popped by any way (not covered by the settings or results): the capture ends now, not
    // when the screen is finally deleted.
    if (kit::leftItsStack(this)) tearDown();
}

// ---------------------------------------------------------------------------------------------
// What the session shows

void LiveSpeed::frameSearched(const image::FramePtr& frame) {
    // preview_ was made with an interval of 1/20 second, so of 60 frames in a second about 20 are
    // shown. The callback is wrapped in lifetime_, so it no longer reaches cameraView_ once
    // tearDown has ended that.
    preview_.offer(frame, lifetime_.wrap([this](QImage& image) { cameraView_->setPicture(std::move(image)); }));
}

// Brings the button and the zones in line with the view passed in; apart from the camera's size
// nothing is remembered or compared here. Without a current camera the source size stays as last
// set.
void LiveSpeed::viewChanged(const LiveView& view) {
    startBtn_->setText(QString::fromStdString(view.startTitle));
    if (const auto camera = session_.camera().currentCamera()) {
        const capture::Format mode = camera->activeFormat();
        cameraView_->setSourceSize(mode.width, mode.height);  // the zones stay off a 4:3 mode's bars
    }
    cameraView_->leftZone()->setVisible(view.zonesShown);
    cameraView_->rightZone()->setVisible(view.zonesShown);
    cameraView_->leftZone()->setHighlighted(view.leftLit);
    cameraView_->rightZone()->setHighlighted(view.rightLit);
    cameraView_->trackZone()->setVisible(view.trackZoneShown);
}

void LiveSpeed::speedCleared() { speedText_->setText(QStringLiteral("00")); }

void LiveSpeed::speedShown(const std::string& speedText, int decimals) {
    speedText_->show();
    unitText_->show();
    kit::showSpeedFigures(speedText_, speedText, decimals);
    // Tells the layout that the label's preferred size has changed; the activate call below then
    // applies it at once instead of at the next pass of the event loop.
    speedText_->updateGeometry();
    if (QLayout* layout = cameraView_->layout()) layout->activate();  // the unit moves with the figures now
}

void LiveSpeed::alertRaised(const std::string& title, const std::string& message, bool translate) {
    kit::showTranslatableAlert(this, QString::fromStdString(title), QString::fromStdString(message), translate);
}

void LiveSpeed::cameraProblem(const std::string& message) { kit::showCameraProblem(this, message); }

void LiveSpeed::resultMeasured(const LiveResult& result) {
    // The observer is optional, and without one the result is not passed on from here.
    if (resultObserver_) resultObserver_(result);
}

// ---------------------------------------------------------------------------------------------
// Transitions

void LiveSpeed::showSetup() {
    // Set before the transition, so the flag is in place when this screen appears again and
    // viewWillAppear applies the new settings.
    fromSetup_ = true;
    performTransition("showLiveSetup", setupHandover());
}

void LiveSpeed::showResults() { performTransition("showLiveResults", resultsHandover()); }

void LiveSpeed::goBack() {
    // Done before the pop, so the capture thread has been joined and no frame is handled while the
    // screen leaves the stack. viewDidDisappear may then call tearDown once more.
    tearDown();
    popSelf();
}

void registerLiveSpeed(ui::SceneRegistry& registry) { registry.registerScene<LiveSpeed>("LiveSpeed"); }

}  // namespace live
