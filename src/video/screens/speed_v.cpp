/*
 * Films with the cameras, shows a live preview and passes the finished recording on for analysis.
 * setupAVsession wires cameras and outputs once, viewDidAppear starts the session, startCam
 * toggles recording, and recordingFinished checks the movie before analyzeMovie hands it over.
 * Reports from the capture side are posted to the main queue and wrapped by lifetime_, so they do
 * nothing after tearDown. The flags captureReady_, recording_, finishing_ and tornDown_ decide
 * which steps may run. A movie under analysis stays in unsettled_ until this screen appears again
 * and settles whether to keep it.
 */
#include "video/screens/speed_v.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>
#include <cmath>

#include "kit/camera_access_kit.h"
#include "kit/view_angle.h"
#include "kit/widgets/controller_kit.h"
#include "kit/widgets/custom_widgets.h"
#include "kit/widgets/program_cameras.h"
#include "kit/widgets/program_services.h"
#include "kit/widgets/translation_sheet.h"
#include "platform/core/log.h"
#include "platform/dispatch/clock.h"
#include "platform/dispatch/main_queue.h"
#include "platform/image/convert.h"
#include "platform/image/qimage_bridge.h"
#include "platform/media/movie_probe.h"
#include "platform/store/app_paths.h"
#include "platform/store/user_defaults.h"
#include "platform/ui/controls/segmented_control.h"
#include "platform/ui/navigator.h"
#include "video/capture_choice.h"
#include "video/movie_handover.h"
#include "video/movie_view_angle.h"
#include "video/screens/camera_view.h"
#include "video/recording_keep.h"
#include "video/saved_videos.h"
#include "video/video_records.h"

namespace video {

namespace {

constexpr const char* kTourKey = "videotour2";
constexpr const char* kStartTitle = "START RECORDING";
constexpr const char* kStopTitle = "STOP RECORDING";
constexpr double kPreviewInterval = 1.0 / 20;  // seconds of real time between preview pictures

// Serves the default constructor; the other constructor takes the caller's own cameras, defaults
// and folders instead.
speedV::Services programServices() {
    speedV::Services s;
    s.discoverCameras = kit::programCameras;
    s.defaults = &kit::programDefaults();
    s.temporaryDir = store::AppPaths::temporaryDir();
    s.documents = store::AppPaths::documentsDir();
    return s;
}

// Sets the camera's chosen mode and runs it at `rate` frames per second.
void runAt(capture::Camera& camera, const capture::Format& format, double rate) {
    std::string error;
    auto lock = camera.lockForConfiguration(&error);
    // The format is set before the durations that apply to it. Equal minimum and maximum durations
    // pin the rate: at 240 frames per second both are 1/240 s. The chain stops at the first
    // failure, which is logged but not reported to the caller.
    if (!lock || !lock->setActiveFormat(format, &error) || !lock->setActiveMinFrameDuration(1 / rate, &error) ||
        !lock->setActiveMaxFrameDuration(1 / rate, &error))
        qlog::line(camera.name() + ": " + error);
}

// A recording worth analysing: a movie with pictures that play for some time.
bool holdsPictures(const std::filesystem::path& file) {
    // A file that cannot be probed counts as one without pictures.
    const auto probe = media::MovieProbe::read(file.string());
    return probe && probe->videoTracks > 0 && probe->duration > 0;
}

}  // namespace

speedV::speedV() : speedV(programServices()) {}

speedV::speedV(Services services)
    : services_(std::move(services)),
      movieFileOutput_(std::make_shared<capture::MovieFileOutput>()),
      previewOutput_(std::make_shared<capture::VideoFrameOutput>("videoPreview")),
      preview_(kPreviewInterval) {
    // Services without defaults get the program's, so the rest of the class can dereference the
    // pointer without a check.
    if (services_.defaults == nullptr) services_.defaults = &kit::programDefaults();
    setWindowTitle(QStringLiteral("Video"));
    buildView();
}

speedV::~speedV() { tearDown(); }

void speedV::buildView() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    cameraView = new CameraView(this);
    cameraView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    root->addWidget(cameraView);

    // The layout sits on the camera view itself, so the buttons lie over the picture.
    auto* overlay = new QVBoxLayout(cameraView);
    overlay->setContentsMargins(16, 12, 16, 16);
    auto button = [&](const QString& title, auto action) {
        auto* b = kit::overlayButton(title, cameraView);
        connect(b, &QPushButton::clicked, this, action);
        return b;
    };

    // The zoom control at the top right.
    auto* top = new QHBoxLayout;
    top->addStretch();
    zoomBtnView = new QWidget(cameraView);
    auto* zoomLayout = new QHBoxLayout(zoomBtnView);
    zoomLayout->setContentsMargins(0, 0, 0, 0);
    zoomBtn = new ui::SegmentedControl({QStringLiteral("1x"), QStringLiteral("2x")}, zoomBtnView);
    zoomBtn->setSelectedSegmentIndex(0);

    zoomBtn->setFixedWidth(140);
    zoomLayout->addWidget(zoomBtn);
    zoomBtnView->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(zoomBtn, &ui::SegmentedControl::valueChanged, this, &speedV::setZoom);
    top->addWidget(zoomBtnView);
    overlay->addLayout(top);
    overlay->addStretch();

    // Back on the left, the record button in the middle, the saved videos on the right.
    auto* controls = new QHBoxLayout;
    auto* left = new QHBoxLayout;
    auto* right = new QHBoxLayout;
    // Left and right get the same stretch, which keeps the record button near the middle although
    // the side buttons differ in width.
    controls->addLayout(left, 1);
    left->addWidget(button(QStringLiteral("Back"), [this] { gotoMenu(); }));
    left->addStretch();
    startCamBtn = button(QString::fromUtf8(kStartTitle), [this] { startCam(); });
    startCamBtn->setMinimumWidth(260);
    // Appended to the overlay button's own style, which a plain assignment would drop.
    startCamBtn->setStyleSheet(startCamBtn->styleSheet() + QStringLiteral(
                                                 "QPushButton { font-size: 22px; font-weight: bold;"
                                                 " background-color: rgba(215, 40, 40, 210); }"));
    controls->addWidget(startCamBtn);
    setMainAction(startCamBtn);  // Space records and stops
    controls->addLayout(right, 1);
    right->addStretch();
    right->addWidget(button(QStringLiteral("Saved videos"), [this] { showVideoList(); }));
    overlay->addLayout(controls);
}

// ---------------------------------------------------------------------------------------------
// Life cycle

void speedV::viewDidLoad() {
    // This only configures the capture; viewDidAppear starts it. After a failure captureReady_
    // stays false, so restartCapture does nothing and startCam refuses to record.
    captureReady_ = setupAVsession();
    if (!captureReady_)
        kit::popAlert(this, QString::fromUtf8(kit::kCameraSetupFailed.title),
                      QString::fromUtf8(kit::kCameraSetupFailed.message));
}

void speedV::viewWillAppear() {
    if (navigator() != nullptr) navigator()->setNavigationBarHidden(true);
}

void speedV::viewDidAppear() {
    // A count of 0 or less means the tour has not been opened from here. It is set before the
    // transition, so the next appearance passes this block and reaches the capture.
    if (services_.defaults->integer(kTourKey) <= 0) {
        services_.defaults->set(kTourKey, store::Value(1));
        performTransition("showTourV");  // the capture starts when this screen is back
        return;
    }
    restartCapture();
    if (!unsettled_.empty()) askToKeepRecording();
}

void speedV::viewDidDisappear() {
    // Popped by any way: the capture ends now, not when the screen is finally deleted.
    if (navigator() == nullptr) return;
    // A screen pushed on top makes this one disappear too, so the capture is torn down only when
    // this screen has left the stack.
    const auto stack = navigator()->screens();
    if (std::find(stack.begin(), stack.end(), this) == stack.end()) tearDown();
}

void speedV::restartCapture() {
    // Does nothing after a failed set-up, after tearDown or while the session runs, so callers
    // need not check first.
    if (!captureReady_ || tornDown_ || avSession_.isRunning()) return;
    std::string error;
    if (!avSession_.start(&error)) showProblem(QStringLiteral("Camera problem"), error);
}

void speedV::tearDown() {
    // gotoMenu, viewDidDisappear and the destructor can all get here for the same screen; only the
    // first call does the work. The lifetime ends before the session stops, because stopping ends
    // a running recording and its report would otherwise reach a closing screen.
    if (tornDown_) return;
    tornDown_ = true;
    lifetime_.end();  // a recording's report or a camera failure still on its way does nothing
    if (expTimer_ != nullptr) expTimer_->stop();
    avSession_.stop();  // joins the capture thread; a running recording ends
    avSession_.removeInputs();
    avSession_.removeOutputs();
}

void speedV::gotoMenu() {
    tearDown();
    popSelf();
}

void speedV::showVideoList() {
    if (recording_) return;  // the recording ends through its own button
    showScene("videoListV");
}

void speedV::showProblem(const QString& title, const std::string& message) {
    qlog::line(title.toStdString() + ": " + message);
    QString sentence = QString::fromStdString(message);
    // The log keeps the message as it came; only the alert gets a capital. An empty message has no
    // first character to change.
    if (!sentence.isEmpty()) sentence[0] = sentence[0].toUpper();
    kit::showTranslatableAlert(this, title, sentence, false);
}

// ---------------------------------------------------------------------------------------------
// Capture set-up

bool speedV::setupAVsession() {
    // Returns false where recording is impossible: no camera discovery, no wide camera, a refused
    // input, no fast mode or a refused movie output. The tele camera, the preview and the exposure
    // control are extras, and set-up succeeds without them.
    if (!services_.discoverCameras) return false;
    const capture::DiscoveredCameras found = services_.discoverCameras();
    for (const auto& problem : found.problems) qlog::line("camera: " + problem);
    backCamera_ = found.find(capture::Role::wide);
    teleCamera_ = found.find(capture::Role::tele);
    if (!backCamera_) return false;
    std::string error;
    if (!avSession_.canAddInput(backCamera_) || !avSession_.addInput(backCamera_, &error)) {
        qlog::line("camera input: " + error);
        return false;
    }

    // The choice holds indexes into this list, and fast refers to one of its elements, so the list
    // must stay unchanged until the end of the method.
    const std::vector<capture::Format> formats = backCamera_->formats();
    const VideoFormatChoice choice = chooseVideoFormats(formats);
    if (!choice.fast) {
        qlog::line(backCamera_->name() + " has no 1280x720 mode");
        return false;
    }
    const capture::Format& fast = formats[*choice.fast];
    // The same rate later goes to the movie output and the exposure control.
    frmRate_ = frmRateFor(fast.maxRate());
    runAt(*backCamera_, fast, frmRate_);
    currentCamera_ = backCamera_;
    qlog::line("video format " + backCamera_->activeFormat().describe());

    if (teleCamera_) {
        const std::vector<capture::Format> teleFormats = teleCamera_->formats();
        // The tele camera runs at the whole part of its top rate, so 59.94 gives 59. Without a
        // suitable mode it is dropped, and setZoom then uses the back camera's zoom factor.
        if (const auto teleFast = chooseVideoFormats(teleFormats).fast) {
            const capture::Format& f = teleFormats[*teleFast];
            runAt(*teleCamera_, f, std::floor(f.maxRate()));
        } else {
            qlog::line(teleCamera_->name() + " has no 1280x720 mode; no tele camera");
            teleCamera_ = nullptr;
        }
    }

    store::UserDefaults& defaults = *services_.defaults;
    const std::optional<double> reference =
        choice.reference ? std::optional<double>(formats[*choice.reference].fieldOfView) : std::nullopt;
    // setupFactor_ keeps the factor without zoom. analyzeMovie starts from it for each recording,
    // not from the stored value it overwrites, so the effect of zoom cannot pile up from one movie
    // to the next.
    setupFactor_ = setupFovFactor(fast.fieldOfView, reference, static_cast<int>(defaults.integer("fovTested")),
                                  defaults.floatValue("fovHD"));
    defaults.set(kCurrFovKey, store::Value(setupFactor_));

    if (!avSession_.canAddOutput(movieFileOutput_) || !avSession_.addOutput(movieFileOutput_)) return false;
    previewOutput_->setHandlers([this](const image::FramePtr& frame) { onFrame(frame); });
    avSession_.addOutput(previewOutput_);
    // showProblem works with widgets, so the session's handler only posts to the main queue, and
    // the wrapped call runs there.
    auto failed = lifetime_.wrap(
        [this](const std::string& message) { showProblem(QStringLiteral("Camera problem"), message); });
    avSession_.setRuntimeErrorHandler([failed](const std::string& message) {
        dispatch::mainQueue().post([failed, message]() mutable { failed(message); });
    });

    // Without custom exposure there is no timer and expTimer_ stays null, which is why its other
    // users test it. With it, the exposure is adjusted every 250 ms, four times a second.
    if (backCamera_->isCustomExposureSupported()) {
        exposure_.setCamera(backCamera_, frmRate_);
        expTimer_ = new QTimer(this);
        expTimer_->setInterval(250);
        connect(expTimer_, &QTimer::timeout, this, &speedV::adjustExposure);
        expTimer_->start();
    }
    // The 2x segment needs a tele camera or a mode that zooms to at least 2; with neither, the
    // control is hidden.
    if (backCamera_->activeFormat().maxZoom < 2 && !teleCamera_) zoomBtnView->hide();
    return true;
}

bool speedV::exposureTimerActive() const { return expTimer_ != nullptr && expTimer_->isActive(); }

void speedV::adjustExposure() { exposure_.adjustExposure(); }

// ---------------------------------------------------------------------------------------------
// Frames (frame queue)

void speedV::onFrame(const image::FramePtr& frame) {
    // Runs on the frame queue. The gate, if set, sees the time of each frame that is not null,
    // even with the preview off. The widget is touched only in the wrapped callback given to
    // preview_.
    if (!frame) return;
    if (services_.frameGate) services_.frameGate(frame->time());
    if (!services_.preview) return;
    preview_.offer(frame, lifetime_.wrap([this](QImage& image) { cameraView->setPicture(std::move(image)); }));
}

// ---------------------------------------------------------------------------------------------
// Recording

void speedV::startCam() {
    // One button drives the cycle: idle, recording, finishing and, once recordingFinished has run,
    // idle again.
    if (finishing_) return;  // a new recording would start before the last one's movie is whole
    if (!recording_) {
        if (!captureReady_ || !services_.temporaryDir) {
            showProblem(QStringLiteral("Recording failed"), "there is no camera or no temporary folder to record to");
            return;
        }
        // Every recording uses the same file name, so the last movie is removed first. Its stored
        // view angle goes too, or the new movie could be taken to have it.
        videourl_ = *services_.temporaryDir / kRecordingFile;
        std::error_code ignored;
        std::filesystem::remove(videourl_, ignored);
        removeMovieViewAngle(videourl_);
        // recordingFinished stops the session, so it may have to be started again before the
        // output can record.
        restartCapture();
        auto finished = lifetime_.wrap(
            [this](const std::string& path, const std::string& error) { recordingFinished(path, error); });
        std::string error;
        const bool started = movieFileOutput_->startRecording(
            videourl_.string(),
            [finished](const std::string& path, const std::string& error) {
                dispatch::mainQueue().post([finished, path, error]() mutable { finished(path, error); });
            },
            frmRate_, &error);
        if (!started) {
            showProblem(QStringLiteral("Recording failed"), error);
            return;
        }
        // Set only after a successful start; a failed one leaves the flag and the button title as
        // they were.
        recording_ = true;
        startCamBtn->setText(QString::fromUtf8(kStopTitle));
    } else {
        // The movie is not complete when stopRecording is called, so the button stays disabled
        // until recordingFinished enables it.
        recording_ = false;
        finishing_ = true;
        startCamBtn->setEnabled(false);
        movieFileOutput_->stopRecording();
    }
}

void speedV::recordingFinished(const std::string& path, const std::string& error) {
    // The session rests during the analysis; both ways that stay on this screen, a movie without
    // pictures and a transition that fails, start it again. Both flags are cleared, so a report
    // that comes without the stop button also leads back to idle.
    avSession_.stop();
    recording_ = false;
    finishing_ = false;
    startCamBtn->setEnabled(true);
    videourl_ = path;
    startCamBtn->setText(QString::fromUtf8(kStartTitle));
    if (!error.empty()) qlog::line("recording " + path + ": " + error);
    // An incomplete movie is still analysed; one without a picture is not.
    if (!holdsPictures(videourl_)) {
        showProblem(QStringLiteral("Recording failed"), error.empty() ? "the movie holds no frame" : error);
        restartCapture();
        return;
    }
    analyzeMovie();
}

void speedV::analyzeMovie() {
    const bool zoomed = zoomBtn->selectedSegmentIndex() == 1;
    const float fov = recordingFov(setupFactor_, zoomed);
    // The set-up screen reads this value and shows it as the movie's view angle.
    services_.defaults->set(kCurrFovKey, store::Value(fov));
    // The recording keeps the view angle it was made with, whatever camera is present later.
    std::string error;
    if (!writeMovieViewAngle(videourl_, kit::viewAngleOf(fov), &error)) qlog::line("recording view angle: " + error);
    // Taken before the analysis opens, so that askToKeepRecording can tell whether a video was
    // saved in the meantime.
    savedBefore_ = savedVideoNames(services_.documents);
    // A null result means no screen was opened, so the preview resumes. Otherwise the movie is
    // noted for the next viewDidAppear.
    if (performTransition("analyzeMovie", MovieHandover{videourl_}) == nullptr) restartCapture();
    else unsettled_ = videourl_;
}

// The next recording replaces this one, so it is kept only when the user says so; saved during
// the analysis it is kept already.
void speedV::askToKeepRecording() {
    // The exchange empties unsettled_, so the question comes up once for each recording. Nothing
    // is asked if a video was saved since or the file is gone.
    const std::filesystem::path recording = std::exchange(unsettled_, {});
    std::error_code ec;
    if (savedSince(savedBefore_, services_.documents) || !std::filesystem::is_regular_file(recording, ec)) return;
    const QString message = QStringLiteral("The recording is not among the saved videos. Keep it there, or discard it?");
    ui::Alert alert{QStringLiteral("Keep the recording?"),
                    ui::StyledText{message, kit::blackAlertTextStyle(), {}},
                    {{QStringLiteral("Keep"), ui::ActionStyle::standard, [this, recording] { keepRecording(recording); }},
                     {QStringLiteral("Discard"), ui::ActionStyle::destructive, [recording] {
                          std::error_code ignored;
                          std::filesystem::remove(recording, ignored);
                      }}}};
    ui::alerts().present(this, std::move(alert));
}

void speedV::keepRecording(const std::filesystem::path& recording) {
    std::string error;
    // The recording is set aside first, because startCam deletes whatever lies at the usual path
    // and may do so while the copy is still running.
    const auto aside = setAsideRecording(recording, &error);
    if (!aside) {
        showProblem(QStringLiteral("Video failed to save"), error);
        return;
    }
    // Created on first use; being serial, it makes one copy after the other.
    if (!keepQueue_) keepQueue_ = std::make_unique<dispatch::SerialQueue>("Video Saving Queue");
    auto failed = lifetime_.wrap([this](const std::string& why) { showProblem(QStringLiteral("Video failed to save"), why); });
    // A copy that fails leaves the recording where it was set aside, and says where that is.
    keepQueue_->async([aside = *aside, documents = services_.documents, failed]() mutable {
        // Works on its own copies of the paths, because it runs off the main thread and the screen
        // may close meanwhile. Only a failure comes back, through the main queue and the wrapped
        // call.
        std::string why;
        // The copy takes the view angle stored with the recording.
        if (importMovie(aside, documents, std::nullopt, &why)) {
            // The set-aside movie and its view angle are removed only after the import has
            // succeeded, as the import reads both.
            std::error_code ignored;
            std::filesystem::remove(aside, ignored);
            removeMovieViewAngle(aside);
            return;
        }
        why += "; the recording stays at " + aside.string();
        dispatch::mainQueue().post([failed, why]() mutable { failed(why); });
    });
}

// ---------------------------------------------------------------------------------------------
// Zoom

void speedV::setZoom(int index) {
    if (!backCamera_) return;
    // Without a tele camera the zoom is the back camera's own: index 0 gives factor 1 and index 1
    // gives factor 2. With one, the session's input is swapped instead.
    if (!teleCamera_) {
        std::string error;
        auto lock = backCamera_->lockForConfiguration(&error);
        if (!lock || !lock->setZoomFactor(index + 1, &error)) qlog::line("zoom: " + error);
        return;
    }
    const auto wanted = index == 1 ? teleCamera_ : backCamera_;
    // The wanted camera is already in use, so the session need not be reconfigured.
    if (wanted == currentCamera_) return;
    std::string error;
    avSession_.beginConfiguration();
    avSession_.removeInputs();
    const bool added = avSession_.canAddInput(wanted) && avSession_.addInput(wanted, &error);
    // If the new camera is refused, the former one goes back in, so the session is not left
    // without an input.
    if (!added) {
        qlog::line("camera input: " + error);
        avSession_.addInput(currentCamera_);
    }
    if (!avSession_.commitConfiguration(&error)) qlog::line("capture: " + error);
    // Comes after the commit, so the configuration begun above is closed on this path too;
    // currentCamera_ still names the former camera.
    if (!added) return;
    currentCamera_ = wanted;
    exposure_.setCamera(currentCamera_, frmRate_);  // the line is computed again for this camera
}

}  // namespace video
