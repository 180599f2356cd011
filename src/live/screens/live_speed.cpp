#include "live/screens/live_speed.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>
#include <chrono>

#include "kit/number_texts.h"
#include "kit/widgets/custom_widgets.h"
#include "kit/widgets/program_cameras.h"
#include "kit/widgets/translation_sheet.h"
#include "live/dist_dict.h"
#include "live/device_class.h"
#include "live/live_log.h"
#include "live/screens/preview_view.h"
#include "live/screens/snapshot.h"
#include "live/speed_figures.h"
#include "platform/capture/camera_settings.h"
#include "platform/core/log.h"
#include "platform/dispatch/clock.h"
#include "platform/dispatch/main_queue.h"
#include "platform/dispatch/worker_pool.h"
#include "platform/image/convert.h"
#include "platform/image/qimage_bridge.h"
#include "platform/services/photo_library.h"
#include "platform/services/speaker.h"
#include "platform/settings/platform_settings.h"
#include "platform/store/app_paths.h"
#include "platform/store/user_defaults.h"
#include "platform/text/date_text.h"
#include "platform/ui/navigator.h"
#include "platform/ui/scene_registry.h"

namespace live {

namespace {

constexpr double kPreviewInterval = 1.0 / 20;  // seconds of real time between preview pictures
constexpr const char* kCameraProblemTitle = "Camera problem";
constexpr const char* kAccessDeniedTitle = "Access to the album folder denied";
constexpr const char* kAccessDeniedMessage =
    "Quorvex is not allowed to use its album folder (Quorvex in your Pictures folder). \nMake the Pictures folder "
    "writable for your user, or create the folder Quorvex in it, writable for you";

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
    s.loadModel = [] { return vision::loadObjectDetector(vision::defaultObjectModelFiles()); };
    s.makeHumanDetector = [] { return vision::makeHumanDetector(); };
    s.temporaryDir = store::AppPaths::temporaryDir();
    return s;
}

double systemWallClock() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

QString htmlEscaped(const std::string& s) { return QString::fromStdString(s).toHtmlEscaped(); }

}  // namespace

LiveSpeed::LiveSpeed() : LiveSpeed(programServices()) {}

LiveSpeed::LiveSpeed(Services services)
    : services_(std::move(services)),
      finisher_(dispatch::mainQueue(), [](int decimals, double value) { return kit::formatNumber(decimals, value); }),
      preview_(kPreviewInterval),
      writer_(std::make_shared<MidFrameWriter>(services_.temporaryDir)) {
    if (!services_.wallClock) services_.wallClock = systemWallClock;
    buildView();
}

LiveSpeed::~LiveSpeed() { tearDown(); }

void LiveSpeed::tearDown() {
    if (tornDown_) return;
    tornDown_ = true;
    lifetime_.end();                       // nothing queued for this screen runs any more
    camera_.stop();                        // joins the capture thread; no frame is handled after this
    finisher_.autoRestart().disarm();      // the 2 s restart
    if (tracker_) tracker_->stopMeasurement();  // detection steps not yet begun do nothing
    tracker_.reset();                      // its zone timers and finishes are dropped
    detectQueue_.reset();                  // joins the detection threads
    if (writer_) writer_->flush();         // "mid.jpg" is complete on disk
}

double LiveSpeed::wallNow() const { return services_.wallClock(); }

// ---------------------------------------------------------------------------------------------
// The view

void LiveSpeed::buildView() {
    setStyleSheet(QStringLiteral("background-color: black;"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    cameraView_ = new PreviewView(this);
    cameraView_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    root->addWidget(cameraView_);

    // The speed and its unit over the top of the picture.
    auto* overlay = new QVBoxLayout(cameraView_);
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
    unitText_ = new QLabel(QString::fromStdString(setUp_.speedUnit), cameraView_);
    QFont unitFont = unitText_->font();
    unitFont.setPixelSize(34);
    unitText_->setFont(unitFont);
    unitText_->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    for (QLabel* label : {speedText_, unitText_}) {
        auto* shadow = new QGraphicsDropShadowEffect(label);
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
    controls->addLayout(left, 1);
    left->addWidget(addButton(QStringLiteral("Back"), [this] { goBack(); }));
    left->addStretch();
    startBtn_ = addButton(QStringLiteral("START"), [this] { startTracking(); });
    startBtn_->setMinimumWidth(180);
    startBtn_->setStyleSheet(startBtn_->styleSheet() + QStringLiteral(
                                               "QPushButton { font-size: 24px; font-weight: bold;"
                                               " background-color: rgba(0, 122, 255, 200); }"));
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
    didLayout_ = true;  // viewDidLayoutSubviews: the preview follows the layout by itself
}

// ---------------------------------------------------------------------------------------------
// Life cycle

void LiveSpeed::viewDidLoad() {
    newDevice_ = isNewDevice(services_.deviceModel);
    qlog::line("device " + services_.deviceModel + (newDevice_ ? " new" : " not new"));

    TrackerServices ts;
    ts.main = &dispatch::mainQueue();
    if (services_.loadModel) ts.model = services_.loadModel();
    if (ts.model && !ts.model->available()) qlog::line("no detection model: " + ts.model->loadError());
    if (services_.makeHumanDetector) ts.human = services_.makeHumanDetector();
    detectQueue_ = std::make_unique<dispatch::WorkerPool>(2, "detectQueue");
    ts.detectQueue = [pool = detectQueue_.get()](std::function<void()> fn) { pool->async(std::move(fn)); };
    // The mid frame is taken into the measurement's slot at once (under the tracker's lock, so it
    // reaches the slot of its own measurement); the slot's writer encodes it on its own queue.
    ts.globalQueue = [](std::function<void()> fn) { fn(); };

    TrackerOutputs out;
    out.finishTracking = [this](const FinishedTrack& track) { finishTracking(true, track); };
    out.flashZone = [this](bool right) {
        (right ? cameraView_->rightZone() : cameraView_->leftZone())->setHighlighted(true);
    };
    out.unflashZones = [this] {
        cameraView_->leftZone()->setHighlighted(false);
        cameraView_->rightZone()->setHighlighted(false);
    };
    out.hideZones = [this] { hideZones(); };
    out.adjustExposure = [this] {
        ExposureDevice* device = camera_.exposureDevice();
        if (device && device->isCustomExposureSupported()) customExp_.adjustExposure(device, setUp_.flicker);
    };
    out.writeMidFrame = [writer = writer_](const image::FramePtr& frame) { writer->take(frame); };
    tracker_ = std::make_unique<LiveTracker>(std::move(ts), std::move(out));

    setupCamera();
    // A movie replayed frame by frame waits for each frame: every one is searched, none dropped.
    const auto camera = camera_.currentCamera();
    tracker_->setSearchEveryFrame(camera && camera->waitsForConsumer());
    checkPhotoAccess();
}

void LiveSpeed::setupCamera() {
    if (!services_.discoverCameras) return;
    // Failures come from the capture thread too: they are handled on the main queue, and not at
    // all once the screen is gone.
    auto failed = lifetime_.wrap([this](const std::string& message) { cameraFailed(message); });
    camera_.setup(
        services_.discoverCameras(), [this](const image::FramePtr& frame) { onFrame(frame); },
        [this](double frameTime) { tracker_->frameDropped(frameTime); },
        [failed](const std::string& message) {
            dispatch::mainQueue().post([failed, message]() mutable { failed(message); });
        });
}

void LiveSpeed::cameraFailed(const std::string& message) {
    qlog::line(std::string(kCameraProblemTitle) + ": " + message);
    cameraProblem_ = message;
    finisher_.autoRestart().disarm();  // a restart would wait for frames that never come
    stopMeasurement();
    showCameraProblem(message);
}

void LiveSpeed::showCameraProblem(const std::string& message) {
    QString sentence = QString::fromStdString(message);  // the capture layer words it for the log
    if (!sentence.isEmpty()) sentence[0] = sentence[0].toUpper();
    kit::showTranslatableAlert(this, QString::fromUtf8(kCameraProblemTitle), sentence, true);
}

void LiveSpeed::viewWillAppear() {
    if (fromSetup_) {
        fromSetup_ = false;
        readLiveSet(*services_.defaults, setUp_);
        trackMode_ = trackingModeFrom(setUp_.objectType);
        unitText_->setText(QString::fromStdString(setUp_.speedUnit));
        const Size zone = zoneSizeFor(trackMode_);
        cameraView_->setZoneSize(zone.width, zone.height);

        // A measurement running when the settings were opened ends here, so the button is right.
        finisher_.autoRestart().disarm();
        stopMeasurement();

        applyDistDictLive(services_.defaults->object(kDistDictKey), distance_, distanceR_);
        if (tracker_) {
            tracker_->setSensitivity(setUp_.sensitivity);
            tracker_->configure({trackMode_, distance_, newDevice_, setUp_.snapShot});
        }
        if (camera_.hasCamera()) {
            camera_.selectLens(setUp_.cameraLens);
            customExp_.setupExposure(camera_.exposureDevice());
            camera_.setFrameRate(liveFrameRate(int(trackMode_), setUp_.flicker, newDevice_));
        }
        if (didLayout_ && tracker_) finishTracking(false, tracker_->currentTrack());
    }
    if (navigator()) navigator()->setNavigationBarHidden(true);
}

void LiveSpeed::viewDidDisappear() {
    // Popped by any way (not covered by the settings or results): the capture ends now, not
    // when the screen is finally deleted.
    if (!navigator()) return;
    const auto stack = navigator()->screens();
    if (std::find(stack.begin(), stack.end(), this) == stack.end()) tearDown();
}

// ---------------------------------------------------------------------------------------------
// Frames (frame queue)

void LiveSpeed::onFrame(const image::FramePtr& frame) {
    if (!frame) return;
    if (services_.frameGate) services_.frameGate(frame->time());
    tracker_->frame(frame);
    if (!services_.preview) return;
    preview_.offer(frame, lifetime_.wrap([this](QImage& image) { cameraView_->setPicture(std::move(image)); }));
}

// ---------------------------------------------------------------------------------------------
// START / STOP

void LiveSpeed::startTracking() {
    if (!tracker_) return;
    AutoRestart& restart = finisher_.autoRestart();
    const bool starting = setUp_.autoReset ? !restart.armed() : !tracker_->isTracking();
    if (starting && !camera_.running()) {
        // No frame would come, and the measurement would never end: say why instead.
        showCameraProblem(cameraProblem_.empty() ? "there is no camera picture" : cameraProblem_);
        return;
    }
    if (setUp_.autoReset) {
        if (!restart.armed()) {
            restart.arm();
            startMeasurement();
        } else {
            restart.disarm();
            stopMeasurement();
        }
    } else if (!tracker_->isTracking()) {
        startMeasurement();
    } else {
        stopMeasurement();
    }
}

void LiveSpeed::stopMeasurement() {
    if (tracker_) tracker_->stopMeasurement();
    startBtn_->setText(QStringLiteral("START"));
    cameraView_->trackZone()->hide();
}

void LiveSpeed::startMeasurement() {
    if (!tracker_ || tornDown_) return;
    tracker_->startMeasurement();
    writer_->startMeasurement();  // after the tracker: a late mid frame of the last one keeps its slot
    startBtn_->setText(QStringLiteral("STOP"));
    if (!finisher_.autoRestart().armed()) {
        speedText_->setText(QStringLiteral("00"));
        finisher_.clearResults();
    }
    cameraView_->leftZone()->show();
    cameraView_->rightZone()->show();
    cameraView_->trackZone()->hide();
}

// ---------------------------------------------------------------------------------------------
// Results (main queue)

void LiveSpeed::finishTracking(bool ended, const FinishedTrack& track) {
    if (tornDown_) return;
    if (ended) finishedSlot_ = writer_->current();
    FinishContext context;
    context.distance = distance_;
    context.distanceR = distanceR_;
    context.camFov = camera_.camFov();
    context.newDevice = newDevice_;
    context.setUp = setUp_;
    context.frameRate = camera_.frameRate();
    const bool fitted = finisher_.finishTracking(ended, track, context, *this, [this] { startMeasurement(); });
    // A fit that gives no speed above 0 shows nothing, so it is no result for the watcher either.
    if (!ended || !fitted || finisher_.speed <= 0 || !observer_) return;
    Result r;
    r.speed = finisher_.speed;
    r.unit = setUp_.speedUnit;
    r.points = int(track.points.size());
    r.fromRight = track.fromRight;
    const auto& points = finisher_.resultsArray;
    const size_t first = finisher_.iKnee > 0 && size_t(finisher_.iKnee) < points.size() ? finisher_.iKnee : 0;
    r.time = points.empty() ? 0 : points.back().time - points[first].time;
    r.text = finisher_.resultsText;
    observer_(r);
}

void LiveSpeed::setStartTitle(const std::string& title) { startBtn_->setText(QString::fromStdString(title)); }

void LiveSpeed::hideZones() {
    cameraView_->leftZone()->hide();
    cameraView_->rightZone()->hide();
}

void LiveSpeed::showTranslatableAlert(const std::string& title, const std::string& message, bool translate) {
    kit::showTranslatableAlert(this, QString::fromStdString(title), QString::fromStdString(message), translate);
}

void LiveSpeed::showSpeed(const std::string& speedText, int decimals) {
    const int p = speedText_->font().pixelSize() > 0 ? speedText_->font().pixelSize() : 110;
    const auto [whole, fraction] = splitSpeedFigures(speedText, decimals);
    QString html = QStringLiteral("<span style=\"font-size:%1px; font-weight:100; letter-spacing:-3px\">%2</span>")
                       .arg(p)
                       .arg(htmlEscaped(whole));
    if (!fraction.empty())
        html += QStringLiteral("<span style=\"font-size:%1px; font-weight:100; letter-spacing:-2px\">%2</span>")
                    .arg(int(p * 0.8 + 0.5))
                    .arg(htmlEscaped(fraction));
    speedText_->show();
    unitText_->show();
    speedText_->setText(html);
    speedText_->updateGeometry();
    if (QLayout* layout = cameraView_->layout()) layout->activate();  // the unit moves with the figures now
}

void LiveSpeed::speak(const std::string& text, float rate) {
    if (services_.speaker) services_.speaker->speak(text, rate);
}

bool LiveSpeed::saveSnapshot(const std::string& speedText, const std::string& trackingText) {
    const image::FramePtr frame = finishedSlot_ ? finishedSlot_->frame() : nullptr;
    auto fail = [](const char* why) {
        qlog::line(std::string("snapshot: ") + why);
        return false;
    };
    if (!frame) return fail("No image");
    if (!services_.photos || !services_.photos->albumExists(kAlbumTitle)) return fail("No Photo Album");
    auto picture = image::toBgra(*frame, image::YuvRange::full);
    if (!picture) return fail("No image");
    const std::string speedLine = speedText + " " + setUp_.speedUnit;
    const std::string dateLine =
        text::formatDate(wallNow(), text::DateStyle::mediumStyle, text::DateStyle::mediumStyle);
    const QImage imprinted = imprintSnapshot(image::viewAsQImage(*picture), QString::fromStdString(speedLine),
                                             QString::fromStdString(dateLine));
    if (imprinted.isNull()) return fail("No image");
    std::string error;
    auto jpeg = snapshotJpeg(imprinted, speedLine, &error);
    if (!jpeg) return fail("Could not compress image");

    // Logged at once, so the result stays in the log even when the program ends before the album
    // has the picture; the album's answer names the picture in that entry, on the main queue, even
    // when the screen has gone by then. Only the alert needs the screen.
    store::UserDefaults* defaults = services_.defaults;
    const LiveLogEntry entry = makeLiveLogEntry(wallNow(), speedText, setUp_.speedUnit, "", trackingText);
    appendLiveLog(*defaults, entry);
    auto alert = lifetime_.wrap([this](const std::string& message) {
        showTranslatableAlert("Failed to save image", message, true);
    });
    services_.photos->saveJpeg(kAlbumTitle, std::move(*jpeg), [defaults, entry, alert](services::SavedPhoto saved) {
        dispatch::mainQueue().post([=]() mutable {
            if (!saved.ok) alert(saved.error);
            else if (!nameLiveLogImage(*defaults, entry, saved.file.filename().string()))
                qlog::line("snapshot " + saved.file.filename().string() + ": its log entry is gone");
        });
    });
    return true;
}

void LiveSpeed::logResult(const std::string& speedText, const std::string& imageName,
                          const std::string& trackingText) {
    appendLiveLog(*services_.defaults,
                  makeLiveLogEntry(wallNow(), speedText, setUp_.speedUnit, imageName, trackingText));
}

// ---------------------------------------------------------------------------------------------
// Photos

void LiveSpeed::checkPhotoAccess() {
    if (!services_.photos) return;
    auto denied = lifetime_.wrap([this] { showTranslatableAlert(kAccessDeniedTitle, kAccessDeniedMessage, true); });
    switch (services_.photos->access()) {
        case services::PhotoAccess::notDetermined: {
            auto ensure = lifetime_.wrap([this] { ensureAlbum(); });
            services_.photos->requestAccess([denied, ensure](services::PhotoAccess answer) {
                dispatch::mainQueue().post([=]() mutable {
                    if (answer == services::PhotoAccess::authorized) ensure();
                    else denied();
                });
            });
            break;
        }
        case services::PhotoAccess::denied: denied(); break;
        case services::PhotoAccess::authorized: ensureAlbum(); break;
        case services::PhotoAccess::restricted: break;
    }
}

void LiveSpeed::ensureAlbum() {
    if (services_.photos->albumExists(kAlbumTitle)) return;
    services_.photos->createAlbum(kAlbumTitle, [](bool ok) {
        if (!ok) qlog::line(std::string("album ") + kAlbumTitle + " not created");
    });
}

// ---------------------------------------------------------------------------------------------
// Transitions

LiveSetupHandover LiveSpeed::setupHandover() const { return {camera_.hasWide(), camera_.camFov(), newDevice_}; }

LiveResultsHandover LiveSpeed::resultsHandover() const {
    return {finisher_.resultsArray, finisher_.resultsText, finisher_.regression, finisher_.iKnee};
}

void LiveSpeed::showSetup() {
    fromSetup_ = true;
    performTransition("showLiveSetup", setupHandover());
}

void LiveSpeed::showResults() { performTransition("showLiveResults", resultsHandover()); }

void LiveSpeed::goBack() {
    tearDown();
    popSelf();
}

void registerLiveSpeed(ui::SceneRegistry& registry) { registry.registerScene<LiveSpeed>("LiveSpeed"); }

}  // namespace live
