/*
 * Runs a speed measurement from the camera frame to the shown, spoken, logged and sent result. On
 * the frame queue onFrame() passes each frame to the tracker and messages the remote cameras at
 * once; what the screen needs is posted to the main queue as a report, and a finished track goes
 * through stopTracking() to calcResult(). The view changes on the main queue through changeView(),
 * and main-queue callbacks that touch the session are wrapped in lifetime_, so they lapse at
 * tearDown(). open() comes first; appear() then rereads the settings and, after a visit to them,
 * recomputes the last track.
 */
#include "meters/speed_m_session.h"

#include <chrono>
#include <cmath>

#include "kit/album.h"
#include "kit/dist_dict.h"
#include "kit/view_angle.h"
#include "meters/remote_cam_messages.h"
#include "meters/speed_m_exposure.h"
#include "meters/speed_m_link.h"
#include "meters/speed_m_tracker.h"
#include "meters/watch_dialogue.h"
#include "platform/core/log.h"
#include "platform/dispatch/main_queue.h"
#include "platform/image/codec.h"
#include "platform/image/convert.h"
#include "platform/services/photo_library.h"
#include "platform/services/speaker.h"
#include "platform/store/atomic_file.h"
#include "platform/store/user_defaults.h"

namespace meters {

namespace {

constexpr double kFlashSeconds = 0.5;
constexpr int kFastRate = 30;
constexpr int kSlowRate = 10;

constexpr const char* kUnableToSaveTitle = "Unable to save.";

constexpr int kNoticePoints = 2;  // fewer changed frames are no object followed

// reach is a fraction of the picture: 0.347 is worded as 35 %.
std::string lostNotice(float reach, int points) {
    return "Something crossed and was followed over " + std::to_string(int(std::lround(reach * 100))) +
           " % of the picture (" + std::to_string(points) +
           " frames), then lost: no speed. Raise the sensitivity in Settings so that fainter changes count, or for "
           "a slow object turn on 'Slow object': the camera then takes 10 frames a second, so the object changes "
           "more between frames.";
}

std::string scatteredNotice(int points) {
    return "Something crossed, but its " + std::to_string(points) +
           " positions did not lie on a line, so the meter started over. Hold the camera still and let one object "
           "cross at a time.";
}

std::string refusedNotice(const std::string& refusal) {
    return "No speed from the last crossing: " + refusal +
           ". The meter is armed again; hold the camera still and let one object cross at a time.";
}

double systemWallClock() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

SpeedMSession::SpeedMSession(Services services)
    : services_(std::move(services)),
      exposure_(std::make_unique<SpeedMExposure>()),
      tracker_(std::make_unique<SpeedMTracker>()) {
    // A clock given by the caller is kept; otherwise the system's is filled in, so a clock is
    // present from here on.
    if (!services_.wallClock) services_.wallClock = systemWallClock;
}

SpeedMSession::~SpeedMSession() { tearDown(); }

// The order matters. Queued work is invalidated first, then the timers, then the camera, whose
// stop() waits for the frame queue; only after that may link_ go, because onFrame() uses it. The
// flag makes a second call do nothing, such as the destructor's after an explicit teardown.
void SpeedMSession::tearDown() {
    if (tornDown_) return;
    tornDown_ = true;
    lifetime_.end();  // nothing queued for this session runs any more
    for (auto* timer : {&armTimer_, &restartTimer_, &leftFlash_, &rightFlash_}) timer->cancel();
    camera_.stop();   // joins the frame queue: no frame is handled after this
    link_.reset();    // ends the link and its pending reconnection
    watch_.reset();
}

// The change is made on a copy and compared, so the observer hears of real differences only and
// callers may set fields without checking them. view_ is stored before the observer is called, so
// an observer that reads the view back finds the new state.
void SpeedMSession::changeView(const std::function<void(SpeedMView&)>& change) {
    SpeedMView next = view_;
    change(next);
    if (next == view_) return;
    view_ = next;
    if (observer_) observer_->viewChanged(view_);
}

bool SpeedMSession::tracking() const { return tracker_->tracking(); }
bool SpeedMSession::connected() const { return link_ && link_->connected(); }
bool SpeedMSession::watch() const { return watch_ && watch_->watch(); }

// Gives 0 when there is no camera, which meters::calcResult() refuses as "no field of view"
// instead of computing a speed of 0. The factor is for zoom 1, since the zoom is divided out
// separately.
double SpeedMSession::fov() const {
    const auto camera = camera_.currentCamera();
    return camera ? kit::fovFactor(camera->activeFormat().fieldOfView, 1) : 0;
}

std::optional<std::filesystem::path> SpeedMSession::snapFile() const {
    if (!services_.temporaryDir) return std::nullopt;
    return *services_.temporaryDir / kSnapFile;
}

// The texts and arrays are empty when no result stands. That includes a measurement still waiting
// for its distance, for which calcResult() clears last_.
SpeedMResultsHandover SpeedMSession::resultsHandover() const {
    SpeedMResultsHandover h;
    if (last_) {
        h.resultsText = last_->resultsText;
        h.timeArray = last_->track.times;
        h.posArray = last_->track.positions;
    }
    return h;
}

// ---------------------------------------------------------------------------------------------
// Opening, appearing, leaving

void SpeedMSession::open() {
    // Read before the camera is set up, since applyFrameRate() picks the rate from set_.slow.
    readRecords();
    // The links first: the frame queue uses the remote camera's link from the first frame on.
    if (services_.watchLinks) {
        // The dialogue's callback is startTracking(), which is a toggle: called during a
        // measurement, it stops it.
        watch_ = std::make_unique<WatchDialogue>(services_.watchLinks, dispatch::mainQueue(),
                                                 lifetime_.wrap([this] { startTracking(); }));
        watch_->checkWatch();
    }
    if (services_.peerLinks) {
        auto show = lifetime_.wrap([this](const std::string& icon, const std::string& text) {
            changeView([&](SpeedMView& v) {
                v.linkIcon = icon;
                v.linkText = text;
            });
        });
        link_ = std::make_unique<SpeedMLink>(
            services_.peerLinks, dispatch::mainQueue(),
            [show](const std::string& icon, const std::string& text) mutable { show(icon, text); },
            services_.reconnectDelay);
    }
    setupCamera();
}

void SpeedMSession::setupCamera() {
    if (!services_.discoverCameras) return;
    auto failed = lifetime_.wrap([this](const std::string& message) { cameraFailed(message); });
    std::string why;
    // The frame callback holds a plain this and runs on the frame queue, so it relies on
    // tearDown() joining that queue before the members go. The failure callback posts to the main
    // queue instead, because cameraFailed() may change the view and cancel timers.
    const bool ok = camera_.setup(
        services_.discoverCameras(), [this](const image::FramePtr& frame) { onFrame(frame); }, {},
        [failed](const std::string& message) {
            dispatch::mainQueue().post([failed, message]() mutable { failed(message); });
        },
        &why);
    if (!ok) {
        cameraFailed(why);  // the one alert, with the camera's own reason
        return;
    }
    camera_.selectLens(1);
    applyFrameRate();
    const auto camera = camera_.currentCamera();
    // Remembered so that setStopped() can bring the zoom control back after a measurement has
    // hidden it. A format that cannot zoom beyond 1 gets no control.
    canZoom_ = camera && camera->activeFormat().maxZoom > 1;
    changeView([&](SpeedMView& v) { v.zoomShown = canZoom_ && !trackingStarted_; });
}

void SpeedMSession::applyFrameRate() {
    if (camera_.hasCamera()) camera_.setFrameRate(set_.slow ? kSlowRate : kFastRate);
}

// The reason is kept for startTracking(), which repeats it when a start is asked for without a
// running camera. A failure during setup comes here directly, a later one through the main queue.
void SpeedMSession::cameraFailed(const std::string& message) {
    qlog::line("Camera problem: " + message);
    cameraProblem_ = message;
    if (trackingStarted_) setStopped();  // a measurement would wait for frames that never come
    if (observer_) observer_->cameraProblem(message);
}

void SpeedMSession::readRecords() {
    set_ = readSpeedMSet(services_.defaults ? services_.defaults->object(kSetupSpeedMKey) : std::nullopt);
    // Cleared first, so a distance removed from the store does not live on from the previous read.
    // A distance of 0 counts as not set when the result is computed.
    distance_ = distanceR_ = 0;
    metresPerUnit_ = 1;
    if (services_.defaults) {
        if (const auto d = kit::readDistDictLeading(services_.defaults->object(kit::kDistDictKey))) {
            distance_ = d->distance.value_or(0);
            distanceR_ = d->distanceR.value_or(0);
            metresPerUnit_ = d->metresPerUnit;
        }
    }
    tracker_->configure(set_.direction, set_.sensitivity);
}

void SpeedMSession::appear() {
    if (tornDown_) return;
    readRecords();
    changeView([&](SpeedMView& v) {
        v.leftZoneShown = set_.direction != 2;
        v.rightZoneShown = set_.direction != 1;
        v.unitText = set_.unitText();
        v.remoteCamShown = set_.remoteCam;
    });
    // Done on each appearance with a camera; frameReported() leaves the exposure alone until it
    // has been derived.
    if (kit::ExposureDevice* device = camera_.exposureDevice()) exposure_->derive(*device);
    // Comes after readRecords(), so the last track is recomputed with the distance and unit just
    // entered. The flag is cleared at the end, so that an appearance without a visit to the
    // settings does not speak the old result again.
    if (fromSet_) calcResult(true);
    if (set_.saveSnap) checkPhotos();
    if (link_) {
        if (set_.remoteCam) {
            if (!link_->connected()) link_->connectCam();
        } else {
            link_->tearDownMultipeer();
            changeView([](SpeedMView& v) { v.linkIcon.clear(), v.linkText.clear(); });
        }
    }
    fromSet_ = false;
}

void SpeedMSession::leave() {
    if (link_) link_->tearDownMultipeer();
    if (!services_.defaults) return;
    if (auto off = remoteCamSwitchedOff(services_.defaults->object(kSetupSpeedMKey)))
        services_.defaults->set(kSetupSpeedMKey, store::Value(std::move(*off)));
}

// ---------------------------------------------------------------------------------------------
// The settings screen's calls

void SpeedMSession::fromSetUp() { fromSet_ = true; }

void SpeedMSession::connectCam() {
    if (link_) link_->connectCam();
}

void SpeedMSession::tearDownMultipeer() {
    if (link_) link_->tearDownMultipeer();
}

void SpeedMSession::setFPS(bool slow) {
    // Changes the session's copy of the setting, not the stored one; the next readRecords()
    // replaces it with what the store holds.
    set_.slow = slow;
    zoomCamera(1);  // either way the zoom goes back to 1
    applyFrameRate();
}

void SpeedMSession::zoomCamera(double zoom) {
    const auto camera = camera_.currentCamera();
    if (!camera || !std::isfinite(zoom)) return;
    std::string error;
    auto lock = camera->lockForConfiguration(&error);
    if (!lock || !lock->setZoomFactor(zoom, &error)) {
        qlog::line("zoom: " + error);  // a refused lock changes nothing
        return;
    }
    // Read back from the camera, not taken from the argument. The speed is later divided by this
    // figure, so if the camera settled on another zoom than the one asked for, the argument would
    // scale the result wrongly.
    zoom_ = camera->zoomFactor();
}

// ---------------------------------------------------------------------------------------------
// START / STOP

void SpeedMSession::startTracking() {
    if (tornDown_) return;
    // Only a start needs a running camera. A stop must go through even after the camera has
    // failed, or the measurement could not be ended.
    if (!trackingStarted_ && !camera_.running()) {
        // No frame would come and the measurement would never end: say why instead.
        if (observer_) observer_->cameraProblem(cameraProblem_.empty() ? "there is no camera picture" : cameraProblem_);
        return;
    }
    // The same call starts and stops, so a caller that wants only a start has to check
    // trackingStarted_ first, as calcResult() does before arming again.
    if (trackingStarted_) {
        setStopped();
        return;
    }
    trackingStarted_ = true;
    tracker_->keepExposure();
    // Fixed for this measurement: a setting reread by appear() in the meantime takes effect at the
    // next start.
    autoReset_ = set_.autoReset;
    changeView([](SpeedMView& v) {
        v.startTitle = "STOP";
        v.zoomShown = false;
        v.notice.clear();
    });
    if (observer_) observer_->snapshotCleared();
    armTimer_.cancel();
    armTimer_ = dispatch::mainQueue().postAfter(services_.armDelay, lifetime_.wrap([this] { enableTracking(); }));
    if (watch_) watch_->sendStart(true);
}

// Ends a measurement for any cause: a stop, a camera failure or a finished single run. Reports the
// frame queue has already posted may still arrive afterwards; trackDropped() and stopTracking()
// find trackingStarted_ false and ignore them.
void SpeedMSession::setStopped() {
    trackingStarted_ = false;
    autoReset_ = false;
    // A pending arming or restart belongs to the measurement that ends here.
    armTimer_.cancel();
    restartTimer_.cancel();
    tracker_->disable();
    changeView([&](SpeedMView& v) {
        v.startTitle = "START";
        v.zoomShown = canZoom_;
        v.sliderShown = false;
    });
    if (watch_) watch_->sendStart(false);
}

void SpeedMSession::enableTracking() {
    // Checked when it runs: a STOP since it was asked for leaves the grid unarmed.
    if (tornDown_ || !trackingStarted_) return;
    tracker_->enable();
    // With auto reset the last speed stays on the screen while the next crossing is awaited.
    // Without it the speed is hidden once the grid is armed.
    if (!autoReset_) changeView([](SpeedMView& v) { v.speedShown = false; });
}

// ---------------------------------------------------------------------------------------------
// Frames (frame queue)

void SpeedMSession::onFrame(const image::FramePtr& frame) {
    if (!frame) return;
    if (services_.frameGate) services_.frameGate(frame->time());
    FrameReport report = tracker_->frame(frame);
    // The reset comes before the store, so a frame that reports both ends up as the kept picture.
    // pendingSnap_ belongs to the frame queue and crosses to the main queue only as part of a
    // finished report.
    if (report.resetFrame) pendingSnap_.reset();
    if (report.snapshot) pendingSnap_ = frame;
    // Sent straight from the frame queue, so a busy main queue does not delay the connected
    // cameras.
    if (link_) {
        if (report.armedReset) link_->sendMess(resetMessage());
        if (report.firstDetection) link_->sendMess(shootMessage(*report.firstDetection));
    }
    // A frame that changes nothing for the screen posts nothing, which spares the main queue up to
    // 30 tasks a second. A new report field handled in frameReported() must be listed here too, or
    // it arrives only when another field happens to be set.
    const bool forMain = report.slider || report.flashRight || report.motionWarning || report.brightness ||
                         report.exposureDue || report.firstDetection || report.position || report.finished ||
                         report.dropped || report.picture;
    if (forMain) {
        // The exchange empties pendingSnap_, so the next crossing cannot end with this one's
        // picture. It waits for the finished track, because handing the picture over with an
        // earlier report would lose it.
        image::FramePtr snapshot = report.finished ? std::exchange(pendingSnap_, nullptr) : nullptr;
        dispatch::mainQueue().post(lifetime_.wrap([this, report = std::move(report), snapshot]() mutable {
            frameReported(report, std::move(snapshot));
        }));
    }
    // The observer gets this call on the frame queue, so it must not touch main-queue state from
    // it directly.
    if (observer_) observer_->frameSearched(frame);
}

// ---------------------------------------------------------------------------------------------
// What a frame changed (main queue)

void SpeedMSession::flashZone(bool right) {
    changeView([right](SpeedMView& v) { (right ? v.rightLit : v.leftLit) = true; });
    dispatch::Cancel& timer = right ? rightFlash_ : leftFlash_;
    // The earlier flash's timer is dropped. Otherwise a second flash 0.3 s after the first would
    // go dark after 0.2 s instead of 0.5 s.
    timer.cancel();
    timer = dispatch::mainQueue().postAfter(kFlashSeconds, lifetime_.wrap([this, right] {
        changeView([right](SpeedMView& v) { (right ? v.rightLit : v.leftLit) = false; });
    }));
}

// The order of the steps counts. A slider reset hides the slider before a first detection in the
// same report shows it, the direction is set before a position is mirrored by it, and the finished
// track comes last because stopTracking() may end the measurement.
void SpeedMSession::frameReported(const FrameReport& r, image::FramePtr snapshot) {
    if (tornDown_) return;
    if (r.slider) changeView([&](SpeedMView& v) {
        v.sliderValue = *r.slider;
        v.sliderShown = false;
    });
    if (r.motionWarning) changeView([&](SpeedMView& v) { v.motionWarning = *r.motionWarning; });
    if (r.flashRight) flashZone(*r.flashRight);
    if (r.brightness) changeView([&](SpeedMView& v) { v.darkLabels = *r.brightness > 0.6f; });
    if (r.exposureDue) {
        kit::ExposureDevice* device = camera_.exposureDevice();
        if (device && exposure_->derived()) exposure_->adjust(*device);
    }
    if (r.firstDetection) {
        fromRight_ = *r.firstDetection;
        flashZone(fromRight_);
        changeView([](SpeedMView& v) { v.sliderShown = true; });
    }
    if (r.position) {
        // Positions count from the entry edge, the slider from the left: 200 pixels in from the
        // right becomes 1280 - 200 = 1080.
        const float value = fromRight_ ? float(kRecWidth) - *r.position : *r.position;
        changeView([&](SpeedMView& v) { v.sliderValue = value; });
    }
    if (r.picture) changeView([&](SpeedMView& v) { v.picture = *r.picture; });
    if (r.dropped) trackDropped(*r.dropped);
    if (r.finished) stopTracking(*r.finished, std::move(snapshot));
}

void SpeedMSession::showNotice(std::string notice) {
    if (!notice.empty()) qlog::line("no speed: " + notice);
    changeView([&](SpeedMView& v) { v.notice = std::move(notice); });
}

// The grid starts over by itself; the user hears why nothing was measured and what to change.
void SpeedMSession::trackDropped(const DroppedTrack& d) {
    if (!trackingStarted_ || d.points < kNoticePoints) return;  // a single changed frame is no object followed
    showNotice(d.scattered ? scatteredNotice(d.points) : lostNotice(d.reach, d.points));
}

void SpeedMSession::stopTracking(SpeedMTrack track, image::FramePtr snapshot) {
    // A STOP pressed while the last frame was searched has ended this measurement already.
    if (!trackingStarted_) return;
    // With auto reset the measurement stays started and only the grid is armed again after the
    // delay; otherwise it ends as with a stop. This has to precede calcResult(), whose refusal
    // path looks at trackingStarted_ to decide whether the meter needs starting again.
    if (autoReset_) {
        restartTimer_.cancel();
        restartTimer_ =
            dispatch::mainQueue().postAfter(services_.restartDelay, lifetime_.wrap([this] { enableTracking(); }));
    } else {
        setStopped();
    }
    changeView([](SpeedMView& v) { v.notice.clear(); });  // words on an earlier crossing are no longer news
    // Before calcResult(), which may put this picture into the album.
    writeSnapshot(snapshot);
    // Replaced even if the result is then refused, so a later recomputation does not go back to an
    // earlier crossing.
    lastTrack_ = std::move(track);
    logged_ = false;
    measuredZoom_ = zoom_;
    // The snapshot's view, with or without a distance: the size tool measures on it.
    if (services_.defaults)
        services_.defaults->set(kFovDictMKey, store::Value(fovDictMRecord({float(fov()), float(measuredZoom_)})));
    calcResult(false);
}

void SpeedMSession::writeSnapshot(const image::FramePtr& snapshot) {
    // Stored even when null, so saveToAlbum() skips a measurement without a picture instead of
    // stamping an earlier one.
    snapFrame_ = snapshot;
    snapHigh_ = snapshot && brightCorner(*snapshot);
    const auto file = snapFile();
    if (!snapshot || !file) return;
    std::string error;
    // Both steps share error: if the conversion fails, the encoding is skipped and the log gives
    // the conversion's reason.
    auto picture = image::toBgra(*snapshot, image::YuvRange::full, &error);
    auto jpeg = picture ? image::encodeJpeg(*picture, kSnapQuality, {}, &error) : std::nullopt;
    if (!jpeg) {
        qlog::line("snap.jpg: " + error);
        return;
    }
    // Whole or not at all: the size tool never reads half a picture.
    if (const store::WriteResult written = store::writeFileAtomically(*file, *jpeg); !written) {
        qlog::line("snap.jpg: " + written.error);
        return;
    }
    // The file is written whatever the setting; saveSnap decides only whether the observer is told
    // to show it.
    if (set_.saveSnap && observer_) observer_->snapshotShown(*file);
}

// ---------------------------------------------------------------------------------------------
// The result (main queue)

void SpeedMSession::calcResult(bool again) {
    if (!lastTrack_) return;  // no measurement yet: nothing to show
    // again is false for a crossing just finished and true for a recomputation. A recomputation
    // keeps the points as cleaned and, when refused for anything but a missing distance, leaves
    // the screen as it was.
    SpeedMInputs in;
    in.track = *lastTrack_;
    in.set = set_;
    in.distance = distance_;
    in.distanceR = distanceR_;
    in.metresPerUnit = metresPerUnit_;
    in.fov = fov();
    in.zoom = measuredZoom_;  // the settings may have set the zoom back to 1 since
    in.removeOutliers = !again;
    SpeedMResult r = meters::calcResult(in);
    if (!r.valid) {
        qlog::line("no result: " + r.refusal);
        if (r.distanceMissing) {
            lastTrack_ = r.track;  // the cleaned points wait for the distance
            // No speed is shown under the alert: not the last one, which had a distance.
            last_.reset();
            changeView([](SpeedMView& v) { v.speedShown = true; });
            if (observer_) observer_->speedShown("00", 0);
            if (observer_) observer_->alertRaised(kNoDistanceTitle, kNoDistanceMessage);
        } else if (!again) {
            // Nothing to show: the meter measures on, as after a loss.
            if (!trackingStarted_) startTracking();
            // Comes after startTracking(), which clears the notice; in the other order the reason
            // would vanish at once. With auto reset the restart timer is already set and the meter
            // still counts as started, so calling the toggle would stop it.
            showNotice(refusedNotice(r.refusal));
        }
        return;
    }
    // Stored as cleaned, so a recomputation starts from the very points that gave this speed.
    lastTrack_ = r.track;
    last_ = r;
    changeView([](SpeedMView& v) {
        v.speedShown = true;
        v.notice.clear();
    });
    // Label and speech differ at 0: a valid result in a unit with factor 0 shows "00", while the
    // speaker is given speedText.
    if (observer_) observer_->speedShown(r.labelText(), r.decimals);
    if (set_.voice && services_.speaker) services_.speaker->speak(r.speedText, set_.voiceSpeed);
    // Logged once per measurement: when it ends, or when the distance set afterwards gives it a speed.
    if (!logged_) {
        logged_ = true;
        const SpeedLogLine line =
            makeSpeedLogLine(wallNow(), r.speedText, r.unit, r.distance, r.fromRight, r.fitError);
        if (services_.defaults) appendSpeedLog(*services_.defaults, line);
        const std::string stamp = remoteDateStamp(wallNow());
        // Strictly above: a speed equal to the threshold is logged but neither saved to the album
        // nor sent to the cameras.
        const bool aboveThreshold = r.midSpeed > set_.snapThreshold();
        if (set_.saveSnap && aboveThreshold) saveToAlbum(r, stamp, line);
        if (link_ && aboveThreshold) link_->sendMess(speedMessage(r.speedText, r.unit, stamp));
    }
    // Outside the logged_ block, so a recomputed speed reaches the watch and the observer too,
    // while the log, the album and the cameras get the measurement once.
    if (watch_) watch_->sendSpeed(r.midSpeed);
    if (observer_) observer_->resultMeasured(r, again);
}

// A missing requirement ends in a log line without an alert; the user is alerted only when the
// album fails to save. The picture is made from the kept frame, not from snap.jpg, so it does not
// depend on that file having been written.
void SpeedMSession::saveToAlbum(const SpeedMResult& r, const std::string& dateStamp, const SpeedLogLine& line) {
    auto skip = [](const std::string& why) { qlog::line("snapshot: " + why); };
    if (!snapFrame_) return skip("no snapshot in this measurement");
    if (!services_.photos || !services_.photos->albumExists(kit::kAlbumTitle)) return skip("no album");
    if (!services_.stampSnapshot) return skip("no imprint");
    std::string error;
    const auto picture = image::toBgra(*snapFrame_, image::YuvRange::full, &error);
    if (!picture) return skip(error);
    const SnapImprint stamp =
        snapImprint(picture->width, picture->height, r.speedText, r.midSpeed, r.unit, dateStamp, snapHigh_);
    auto jpeg = services_.stampSnapshot(*picture, stamp, &error);
    if (!jpeg) return skip(error);
    // The album's answer names the picture in this measurement's own line, even when the session
    // has ended by then; only the alert needs the session.
    store::UserDefaults* defaults = services_.defaults;
    auto alert = lifetime_.wrap([this](const std::string& message) {
        if (observer_) observer_->alertRaised(kUnableToSaveTitle, message);
    });
    // The answer is posted on, so that the alert and the log change run on the main queue.
    // defaults is a bare pointer, so the store must outlive this answer and not just the session;
    // line is copied for the same reason.
    services_.photos->saveJpeg(kit::kAlbumTitle, std::move(*jpeg), [defaults, line, alert](services::SavedPhoto saved) {
        dispatch::mainQueue().post([=]() mutable {
            if (!saved.ok) return alert(saved.error);
            if (defaults) nameSpeedLogImage(*defaults, line, saved.file.filename().string());
        });
    });
}

void SpeedMSession::checkPhotos() {
    if (!services_.photos) return;
    auto denied = lifetime_.wrap([this] {
        if (observer_) observer_->alertRaised(kit::kAlbumDeniedTitle, kit::kAlbumDeniedMessage);
    });
    // Creates the album only when it is missing, so running this on each appearance makes no
    // second one. It captures the photo library rather than the session.
    auto ensure = [photos = services_.photos] {
        if (!photos->albumExists(kit::kAlbumTitle))
            photos->createAlbum(kit::kAlbumTitle, [](bool ok) {
                if (!ok) qlog::line(std::string("album ") + kit::kAlbumTitle + " not created");
            });
    };
    switch (services_.photos->access()) {
        case services::PhotoAccess::notDetermined: {
            // Both outcomes are wrapped, so an answer given after tearDown() does nothing. Any
            // answer but authorized raises the denied alert, whereas access found restricted
            // without asking ends silently in the last case below.
            auto granted = lifetime_.wrap(ensure);
            services_.photos->requestAccess([denied, granted](services::PhotoAccess answer) {
                dispatch::mainQueue().post([=]() mutable {
                    if (answer == services::PhotoAccess::authorized) granted();
                    else denied();
                });
            });
            break;
        }
        case services::PhotoAccess::denied: denied(); break;
        case services::PhotoAccess::authorized: ensure(); break;
        case services::PhotoAccess::restricted: break;
    }
}

}  // namespace meters
