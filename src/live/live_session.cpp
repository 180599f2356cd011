#include "live/live_session.h"

#include <chrono>

#include "kit/album.h"
#include "kit/number_texts.h"
#include "live/device_class.h"
#include "kit/dist_dict.h"
#include "live/live_log.h"
#include "platform/core/log.h"
#include "platform/dispatch/main_queue.h"
#include "platform/dispatch/worker_pool.h"
#include "platform/image/convert.h"
#include "platform/services/photo_library.h"
#include "platform/services/speaker.h"
#include "platform/store/user_defaults.h"
#include "platform/text/date_text.h"

namespace live {

namespace {

double systemWallClock() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

LiveSession::LiveSession(Services services)
    : services_(std::move(services)),
      finisher_(dispatch::mainQueue(), [](int decimals, double value) { return kit::formatNumber(decimals, value); }),
      writer_(std::make_shared<MidFrameWriter>(services_.temporaryDir)) {
    if (!services_.wallClock) services_.wallClock = systemWallClock;
}

LiveSession::~LiveSession() { tearDown(); }

void LiveSession::tearDown() {
    if (tornDown_) return;
    tornDown_ = true;
    lifetime_.end();                             // nothing queued for this session runs any more
    camera_.stop();                              // joins the capture thread; no frame is handled after this
    finisher_.autoRestart().disarm();            // the 2 s restart
    if (tracker_) tracker_->stopMeasurement();   // detection steps not yet begun do nothing
    tracker_.reset();                            // its zone timers and finishes are dropped
    detectQueue_.reset();                        // joins the detection threads
    if (writer_) writer_->flush();               // "mid.jpg" is complete on disk
}

void LiveSession::changeView(const std::function<void(LiveView&)>& change) {
    LiveView next = view_;
    change(next);
    if (next == view_) return;
    view_ = next;
    if (observer_) observer_->viewChanged(view_);
}

// ---------------------------------------------------------------------------------------------
// Opening and settings

void LiveSession::open() {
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
    out.flashZone = [this](bool right) { changeView([right](LiveView& v) { (right ? v.rightLit : v.leftLit) = true; }); };
    out.unflashZones = [this] { changeView([](LiveView& v) { v.leftLit = v.rightLit = false; }); };
    out.hideZones = [this] { hideZones(); };
    out.adjustExposure = [this] {
        kit::ExposureDevice* device = camera_.exposureDevice();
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

void LiveSession::setupCamera() {
    if (!services_.discoverCameras) return;
    // Failures come from the capture thread too: they are handled on the main queue, and not at
    // all once the session has ended.
    auto failed = lifetime_.wrap([this](const std::string& message) { cameraFailed(message); });
    camera_.setup(
        services_.discoverCameras(), [this](const image::FramePtr& frame) { onFrame(frame); },
        [this](double frameTime) { tracker_->frameDropped(frameTime); },
        [failed](const std::string& message) {
            dispatch::mainQueue().post([failed, message]() mutable { failed(message); });
        });
}

void LiveSession::cameraFailed(const std::string& message) {
    qlog::line("Camera problem: " + message);
    cameraProblem_ = message;
    finisher_.autoRestart().disarm();  // a restart would wait for frames that never come
    stopMeasurement();
    reportCameraProblem(message);
}

void LiveSession::reportCameraProblem(const std::string& message) {
    if (observer_) observer_->cameraProblem(message);
}

void LiveSession::applySettings() {
    readLiveSet(*services_.defaults, setUp_);
    trackMode_ = trackingModeFrom(setUp_.objectType);

    // A measurement running when the settings were opened ends here, so the button is right.
    finisher_.autoRestart().disarm();
    stopMeasurement();

    // A distance the user removed is gone for this run too, not the one read before.
    distance_ = distanceR_ = 0;
    kit::applyDistDictLive(services_.defaults->object(kit::kDistDictKey), distance_, distanceR_);
    if (tracker_) {
        tracker_->setSensitivity(setUp_.sensitivity);
        tracker_->configure({trackMode_, distance_, newDevice_, setUp_.snapShot});
    }
    if (camera_.hasCamera()) {
        camera_.selectLens(setUp_.cameraLens);
        customExp_.setupExposure(camera_.exposureDevice());
        camera_.setFrameRate(liveFrameRate(int(trackMode_), setUp_.flicker, newDevice_));
    }
}

void LiveSession::reevaluate() {
    if (tracker_) finishTracking(false, tracker_->currentTrack());
}

// ---------------------------------------------------------------------------------------------
// Frames (frame queue)

void LiveSession::onFrame(const image::FramePtr& frame) {
    if (!frame) return;
    if (services_.frameGate) services_.frameGate(frame->time());
    tracker_->frame(frame);
    if (observer_) observer_->frameSearched(frame);
}

// ---------------------------------------------------------------------------------------------
// START / STOP

void LiveSession::startTracking() {
    if (!tracker_) return;
    AutoRestart& restart = finisher_.autoRestart();
    const bool starting = setUp_.autoReset ? !restart.armed() : !tracker_->isTracking();
    if (starting && !camera_.running()) {
        // No frame would come, and the measurement would never end: say why instead.
        reportCameraProblem(cameraProblem_.empty() ? "there is no camera picture" : cameraProblem_);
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

void LiveSession::stopMeasurement() {
    if (tracker_) tracker_->stopMeasurement();
    changeView([](LiveView& v) {
        v.startTitle = "START";
        v.trackZoneShown = false;
    });
}

void LiveSession::startMeasurement() {
    if (!tracker_ || tornDown_) return;
    tracker_->startMeasurement();
    writer_->startMeasurement();  // after the tracker: a late mid frame of the last one keeps its slot
    if (!finisher_.autoRestart().armed()) {
        finisher_.clearResults();
        if (observer_) observer_->speedCleared();
    }
    changeView([](LiveView& v) {
        v.startTitle = "STOP";
        v.zonesShown = true;
        v.trackZoneShown = false;
    });
}

// ---------------------------------------------------------------------------------------------
// Results (main queue)

void LiveSession::finishTracking(bool ended, const FinishedTrack& track) {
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
    if (!ended || !observer_) return;
    // A fit that gives no speed above 0 shows nothing, so it is no result either.
    if (fitted && finisher_.speed > 0) reportResult(track);
    const SpeedFinisher::Attempt& a = finisher_.attempt;
    observer_->trackEnded({track.fromRight, a.points, a.regression, a.speed, a.refusal});
}

void LiveSession::reportResult(const FinishedTrack& track) {
    LiveResult r;
    r.speed = finisher_.speed;
    r.unit = setUp_.speedUnit;
    r.points = int(track.points.size());
    r.fromRight = track.fromRight;
    const auto& points = finisher_.resultsArray;
    const size_t first = finisher_.iKnee > 0 && size_t(finisher_.iKnee) < points.size() ? finisher_.iKnee : 0;
    r.time = points.empty() ? 0 : points.back().time - points[first].time;
    r.text = finisher_.resultsText;
    observer_->resultMeasured(r);
}

void LiveSession::setStartTitle(const std::string& title) {
    changeView([&](LiveView& v) { v.startTitle = title; });
}

void LiveSession::hideZones() {
    changeView([](LiveView& v) { v.zonesShown = false; });
}

void LiveSession::showTranslatableAlert(const std::string& title, const std::string& message, bool translate) {
    if (observer_) observer_->alertRaised(title, message, translate);
}

void LiveSession::showSpeed(const std::string& speedText, int decimals) {
    if (observer_) observer_->speedShown(speedText, decimals);
}

void LiveSession::speak(const std::string& text, float rate) {
    if (services_.speaker) services_.speaker->speak(text, rate);
}

bool LiveSession::saveSnapshot(const std::string& speedText, const std::string& trackingText, double distance) {
    const image::FramePtr frame = finishedSlot_ ? finishedSlot_->frame() : nullptr;
    auto fail = [](const std::string& why) {
        qlog::line("snapshot: " + why);
        return false;
    };
    if (!frame) return fail("No image");
    if (!services_.photos || !services_.photos->albumExists(kit::kAlbumTitle)) return fail("No Photo Album");
    if (!services_.stampSnapshot) return fail("No image");

    // Logged before the picture is made, so the result is on disk as soon as it is shown, even when
    // the program ends before the album has the picture; the album's answer names the picture in
    // that entry, on the main queue, even when the session has ended by then. Only the alert needs
    // the session. A picture that cannot be made leaves the entry without one.
    store::UserDefaults* defaults = services_.defaults;
    const LiveLogEntry entry = makeLiveLogEntry(wallNow(), speedText, setUp_.speedUnit, "", trackingText, distance);
    appendLiveLog(*defaults, entry);
    auto picture = image::toBgra(*frame, image::YuvRange::full);
    auto logged = [](const std::string& why) {
        qlog::line("snapshot: " + why + "; the result is logged without a picture");
        return true;
    };
    if (!picture) return logged("No image");
    const std::string speedLine = speedText + " " + setUp_.speedUnit;
    const std::string dateLine =
        text::formatDate(wallNow(), text::DateStyle::mediumStyle, text::DateStyle::mediumStyle);
    std::string error;
    auto jpeg = services_.stampSnapshot(*picture, speedLine, dateLine, &error);
    if (!jpeg) return logged(error.empty() ? "No image" : error);

    auto alert = lifetime_.wrap([this](const std::string& message) {
        showTranslatableAlert("Failed to save image", message, true);
    });
    services_.photos->saveJpeg(kit::kAlbumTitle, std::move(*jpeg),
                               [defaults, entry, alert](services::SavedPhoto saved) {
                                   dispatch::mainQueue().post([=]() mutable {
                                       if (!saved.ok) alert(saved.error);
                                       else
                                           nameLiveLogImage(*defaults, entry, saved.file.filename().string(),
                                                            [name = saved.file.filename().string()](bool named) {
                                                                if (!named)
                                                                    qlog::line("snapshot " + name +
                                                                               ": its log entry is gone");
                                                            });
                                   });
                               });
    return true;
}

void LiveSession::logResult(const std::string& speedText, const std::string& imageName,
                            const std::string& trackingText, double distance) {
    appendLiveLog(*services_.defaults,
                  makeLiveLogEntry(wallNow(), speedText, setUp_.speedUnit, imageName, trackingText, distance));
}

// ---------------------------------------------------------------------------------------------
// Photos

void LiveSession::checkPhotoAccess() {
    if (!services_.photos) return;
    auto denied = lifetime_.wrap([this] { showTranslatableAlert(kit::kAlbumDeniedTitle, kit::kAlbumDeniedMessage, true); });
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

void LiveSession::ensureAlbum() {
    if (services_.photos->albumExists(kit::kAlbumTitle)) return;
    services_.photos->createAlbum(kit::kAlbumTitle, [](bool ok) {
        if (!ok) qlog::line(std::string("album ") + kit::kAlbumTitle + " not created");
    });
}

// ---------------------------------------------------------------------------------------------
// Hand-overs

LiveSetupHandover LiveSession::setupHandover() const { return {camera_.hasWide(), camera_.camFov(), newDevice_}; }

LiveResultsHandover LiveSession::resultsHandover() const {
    return {finisher_.resultsArray, finisher_.resultsText, finisher_.regression, finisher_.iKnee};
}

}  // namespace live
