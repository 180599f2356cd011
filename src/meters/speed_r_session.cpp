#include "meters/speed_r_session.h"

#include <chrono>
#include <cmath>

#include "kit/album.h"
#include "kit/number_texts.h"
#include "meters/divad_protocol.h"
#include "platform/core/log.h"
#include "platform/image/codec.h"
#include "platform/image/convert.h"
#include "platform/services/photo_library.h"
#include "platform/store/atomic_file.h"
#include "platform/store/user_defaults.h"
#include "platform/text/date_text.h"

namespace meters {

namespace {

// Not Duroz I's "snap.jpg": the size tool measures that one with Duroz I's view.
constexpr char kFinishSnapFile[] = "snapR.jpg";
constexpr int kSnapQuality = 90;
// A start device that does not say how far its time may be off took it from its trigger frame: up
// to a frame of the slowest camera after the crossing.
constexpr double kUnsaidPlacing = 1.0 / 30;

// "1.503 s ± 0.004 s": the interval and its uncertainty rounded up to the millisecond.
std::string resultTimeText(const TimingResult& r) {
    const double bound = std::ceil(r.uncertainty() * 1000) / 1000;
    return kit::deciMal(static_cast<float>(r.interval), 3) + " s \u00b1 " + kit::deciMal(static_cast<float>(bound), 3) +
           " s";
}

double systemWallClock() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

SpeedRSession::SpeedRSession(Services services) : services_(std::move(services)) {
    if (!services_.wallClock) services_.wallClock = systemWallClock;
    trigger_ = services_.trigger ? services_.trigger : std::make_shared<StripTrigger>();
    if (services_.linkFactory)
        link_ = std::make_unique<TimingLink>(services_.linkFactory, main(), static_cast<TimingLinkListener&>(*this),
                                             services_.link);
}

SpeedRSession::~SpeedRSession() { tearDown(); }

dispatch::MainQueue& SpeedRSession::main() const {
    return services_.main != nullptr ? *services_.main : dispatch::mainQueue();
}

bool SpeedRSession::open() {
    if (!services_.discoverCameras) {
        if (observer_) observer_->cameraProblem("No camera is set up for this screen");
        return false;
    }
    const capture::DiscoveredCameras found = services_.discoverCameras();
    for (const std::string& problem : found.problems) qlog::line("timing camera: " + problem);
    auto failed = lifetime_.wrap([this](const std::string& message) {
        if (!tornDown_ && observer_) observer_->cameraProblem(message);
    });
    std::string why;
    const bool ok = camera_.setup(
        found, [this](const image::FramePtr& frame) { frameArrived(frame); },
        [](double time) { qlog::line("timing camera: a frame at " + std::to_string(time) + " s was dropped"); },
        [this, failed](const std::string& message) { main().post([failed, message]() mutable { failed(message); }); },
        &why);
    if (!ok) {
        if (observer_) observer_->cameraProblem(why);  // the one alert, with the camera's own reason
        return false;
    }
    // 60 frames per second where the camera gives more than 55, else 30.
    double rate = camera_.setFrameRate(60);
    if (rate <= 55) rate = camera_.setFrameRate(30);
    setFrameRate(rate);
    return true;
}

void SpeedRSession::appear() {
    useSettings(readSetSpeedRemote(services_.defaults ? services_.defaults->object(kSetSpeedRemoteKey) : std::nullopt));
}

void SpeedRSession::useSettings(const SpeedRSettings& settings) {
    settings_ = settings;
    snapOnFinish_ = settings_.snapShot;
    const std::string unit = speedUnit(settings_.speedUnit).text;
    changeView([&](SpeedRView& v) { v.unitText = unit; });
    if (settings_.mode == TimingMode::startSender) {
        startRole_ = true;
        // Back from the settings with the role unchanged, the link goes on as it is (connected and
        // synchronised, or advertising); a new one is made only where none is up in this role.
        if (!(link_ && link_->isStartSender() && link_->hasRole())) reConnect();
    }
    if (settings_.snapShot) checkPhotos();
}

// ---------------------------------------------------------------------------------------------
// Arming

void SpeedRSession::startTracking() {
    if (tornDown_) return;
    armed_ = !armed_.load();
    setActivate();
    if (armed_.load() && link_) link_->sendActive();
}

void SpeedRSession::setActivate() {
    const bool armed = armed_.load();
    if (armed) {
        startTime_ = 0;
        if (observer_) observer_->speedShown("00", 0);
    }
    changeView([&](SpeedRView& v) {
        if (armed) v.timeLine.clear();
        v.armed = armed;
        v.startTitle = armed ? "STOP" : "START";
        v.zoneImage = armed ? kZoneArmedImage : kZoneDisarmedImage;
        if (armed) v.info.clear();
    });
}

void SpeedRSession::setFrameRate(double fps) {
    frameRate_ = fps;
    fps60_ = fps > 55;
    if (link_ && fps > 0) link_->setFrameTime(1 / fps);
}

void SpeedRSession::setSensitivity(float sensitivity) { sensitivity_ = sensitivity; }

// ---------------------------------------------------------------------------------------------
// Frames and the trigger

void SpeedRSession::frameArrived(const image::FramePtr& frame) {
    if (!frame) return;
    if (observer_) observer_->frameArrived(frame);
    const StripTrigger::Outcome outcome = trigger_->frame(frame, sensitivity_.load(), fps60_.load());
    if (outcome == StripTrigger::Outcome::faint && armed_.load())
        main().post(lifetime_.wrap([this] { tooLittleChanged(); }));
    if (outcome == StripTrigger::Outcome::triggered) {
        main().post(lifetime_.wrap([this] { flashZone(); }));
        timing_ = armed_.load();
        timedPicture_ = timing_ ? finishPicture(*frame) : nullptr;
    }
    // The moment comes with the trigger's frame, or with a later one when the object's front had
    // not reached the line yet.
    if (!timing_) return;
    const auto crossing = trigger_->takeCrossing();
    if (!crossing) return;
    timing_ = false;
    main().post(lifetime_.wrap([this, c = *crossing, picture = std::move(timedPicture_)] {
        motionDetected(c.time, c.uncertainty, picture);
    }));
}

std::shared_ptr<const image::BgraImage> SpeedRSession::finishPicture(const image::Frame& frame) {
    // The finish frame is kept for the snapshot, converted here with each plane's own row length.
    std::shared_ptr<const image::BgraImage> picture;
    if (snapOnFinish_.load() && !startRole_.load()) {
        std::string error;
        if (auto bgra = image::toBgra(frame, image::YuvRange::full, &error)) {
            picture = std::make_shared<const image::BgraImage>(std::move(*bgra));
            if (services_.temporaryDir) {
                if (auto jpeg = image::encodeJpeg(*picture, kSnapQuality)) {
                    if (auto written = store::writeFileAtomically(*services_.temporaryDir / kFinishSnapFile,
                                                                  std::span<const uint8_t>(*jpeg));
                        !written)
                        qlog::line(std::string(kFinishSnapFile) + ": " + written.error);
                }
            }
        } else {
            qlog::line("timing snapshot: " + error);
        }
    }
    return picture;
}

void SpeedRSession::flashZone() {
    if (tornDown_) return;
    changeView([](SpeedRView& v) { v.zoneLit = true; });
    flashOff_.cancel();
    flashOff_ = main().postAfter(services_.flashTime, lifetime_.wrap([this] {
        changeView([](SpeedRView& v) { v.zoneLit = false; });
    }));
}

void SpeedRSession::motionDetected(double time, double placing,
                                   const std::shared_ptr<const image::BgraImage>& picture) {
    // Disarmed since the frame was taken (STOP, or the session is going): nothing to time.
    if (tornDown_ || !armed_.load()) return;
    armed_ = false;
    setActivate();
    if (startRole_.load()) {
        startTime_ = time;
        startPlacing_ = placing;
        const bool sent = link_ && link_->sendStart(time, placing);
        changeView([sent](SpeedRView& v) {
            v.info = sent ? kStartSentText : kStartNotSentText;
            v.infoAlarm = !sent;
        });
        return;
    }
    finishTime_ = time;
    finishPlacing_ = placing;
    finish(picture);
}

void SpeedRSession::tooLittleChanged() {
    if (tornDown_ || !armed_.load()) return;
    changeView([](SpeedRView& v) { v.info = kTooLittleChangedText; });
}

void SpeedRSession::finish(const std::shared_ptr<const image::BgraImage>& picture) {
    if (!(startTime_ > 0)) {
        changeView([](SpeedRView& v) { v.info = kNoStartTimeText; });
        return;
    }
    const double interval = finishTime_ - startTime_;
    // A start at or after the finish is no timing: nothing is shown or sent as a value.
    if (!(interval > 0)) {
        qlog::line("timing: start " + std::to_string(startTime_) + " s is not before the finish " +
                   std::to_string(finishTime_) + " s");
        changeView([](SpeedRView& v) { v.info = kNoIntervalText; });
        return;
    }
    TimingResult result;
    result.start = startTime_;
    result.finish = finishTime_;
    result.interval = interval;
    result.value = timingValue(interval, settings_.distance, settings_.speedUnit);
    result.unit = speedUnit(settings_.speedUnit).text;
    result.decimals = timingDecimals(static_cast<float>(result.value));
    result.text = kit::deciMal(static_cast<float>(result.value), result.decimals);
    result.frameRate = frameRate_;
    result.startPlacing = startPlacing_;
    result.finishPlacing = finishPlacing_;
    result.clockBound = startClockBound_;
    displaySpeed(result.value);
    changeView([&](SpeedRView& v) { v.timeLine = resultTimeText(result); });
    if (link_) link_->sendResult(result.value, result.unit);
    if (observer_) observer_->resultMeasured(result);
    if (settings_.autoReset) {
        reArm_.cancel();
        // Armed again only from the disarmed state: a START in the meantime is not undone.
        reArm_ = main().postAfter(services_.reArmDelay, lifetime_.wrap([this] {
            if (!tornDown_ && !armed_.load()) startTracking();
        }));
    }
    if (settings_.snapShot && picture) {
        const double value = result.value;
        snap_.cancel();
        snap_ = main().postAfter(services_.snapDelay, lifetime_.wrap([this, value, picture] { saveSnap(value, picture); }));
    }
}

void SpeedRSession::displaySpeed(double value) {
    const float x = static_cast<float>(value);
    const int decimals = timingDecimals(x);
    if (observer_) observer_->speedShown(kit::deciMal(x, decimals), decimals);
}

// ---------------------------------------------------------------------------------------------
// Snapshot

void SpeedRSession::saveSnap(double value, const std::shared_ptr<const image::BgraImage>& picture) {
    if (tornDown_ || !services_.photos || !services_.stampSnapshot) return;
    const std::string valueLine = snapshotValueText(value, view_.unitText);
    const std::string dateLine =
        text::formatDate(services_.wallClock(), text::DateStyle::mediumStyle, text::DateStyle::longStyle);
    std::string error;
    auto jpeg = services_.stampSnapshot(*picture, valueLine, dateLine, &error);
    if (!jpeg) {
        qlog::line("timing snapshot not made: " + error);
        return;
    }
    services_.photos->saveJpeg(kit::kAlbumTitle, std::move(*jpeg), [](services::SavedPhoto saved) {
        if (!saved.ok) qlog::line("timing snapshot not saved: " + saved.error);
    });
}

void SpeedRSession::checkPhotos() {
    if (!services_.photos) return;
    auto denied = lifetime_.wrap([this] {
        if (!tornDown_ && observer_) observer_->alertRaised(kit::kAlbumDeniedTitle, kit::kAlbumDeniedMessage);
    });
    // The album is the folder the snapshots go to: made once access is there.
    services::PhotoLibrary* photos = services_.photos;
    auto ensureAlbum = [photos] {
        if (photos->albumExists(kit::kAlbumTitle)) return;
        photos->createAlbum(kit::kAlbumTitle, [](bool ok) {
            if (!ok) qlog::line(std::string("album ") + kit::kAlbumTitle + " not created");
        });
    };
    switch (photos->access()) {
        case services::PhotoAccess::notDetermined: {
            dispatch::MainQueue* queue = &main();
            photos->requestAccess([queue, denied, ensureAlbum](services::PhotoAccess answer) {
                if (answer == services::PhotoAccess::authorized) ensureAlbum();
                else queue->post(denied);
            });
            break;
        }
        case services::PhotoAccess::denied: denied(); break;
        case services::PhotoAccess::authorized: ensureAlbum(); break;
        case services::PhotoAccess::restricted: break;
    }
}

// ---------------------------------------------------------------------------------------------
// The link

void SpeedRSession::reConnect() {
    if (tornDown_ || !link_) return;
    startRole_ = true;
    link_->reConnect();
}

void SpeedRSession::setUpPP() {
    if (tornDown_ || !link_) return;
    startRole_ = false;
    link_->setUpPP();
}

void SpeedRSession::startSync() {
    if (!tornDown_ && link_) link_->startSync();
}

void SpeedRSession::tearDownMultipeer() {
    if (link_) link_->tearDownMultipeer();
}

void SpeedRSession::infoShown(const std::string& text, bool alarm) {
    if (tornDown_) return;
    linkWriting_ = true;
    changeView([&](SpeedRView& v) {
        v.info = text;
        v.infoAlarm = alarm;
    });
    linkWriting_ = false;
}

void SpeedRSession::syncInfoShown(const std::string& text) {
    // The synchronisation goes on every 7 s: its progress does not cover a timing's words.
    if (!holdInfo_) infoShown(text, false);
}

void SpeedRSession::messageRefused(const std::string& words) {
    if (tornDown_) return;
    changeView([&](SpeedRView& v) {
        v.info = words;
        v.infoAlarm = true;
    });
}

void SpeedRSession::reconnectShown(bool shown) {
    if (tornDown_) return;
    changeView([&](SpeedRView& v) { v.reconnectShown = shown; });
}

void SpeedRSession::syncChanged(const SyncDisplay& display) {
    if (!tornDown_ && observer_) observer_->syncChanged(display);
}

void SpeedRSession::peerArmed() {
    // Already armed, the arming changes nothing: a start received since is kept.
    if (tornDown_ || armed_.load()) return;
    armed_ = true;
    setActivate();
}

void SpeedRSession::startReceived(std::optional<double> localTime, std::optional<double> placing) {
    if (tornDown_) return;
    if (!armed_.load()) {
        // Its finish crossing came first (or STOP): arming clears the start time, so nothing is
        // timed from this one.
        changeView([](SpeedRView& v) { v.info = kStartWhileDisarmedText; });
        return;
    }
    if (!localTime) {
        // No clock sample since the last synchronise: the time cannot be put on this clock.
        changeView([](SpeedRView& v) { v.info = kNotSynchronizedText; });
        return;
    }
    startTime_ = *localTime;
    startPlacing_ = placing.value_or(kUnsaidPlacing);
    startClockBound_ = link_ ? link_->syncErrorAt(*localTime) : 0;  // the bound at the start crossing
    changeView([](SpeedRView& v) { v.info = kStartReceivedText; });
}

void SpeedRSession::resultReceived(double value, const std::string& unit) {
    if (tornDown_) return;
    changeView([&](SpeedRView& v) {
        v.info = kSpeedReceivedText;
        v.unitText = unit;
    });
    displaySpeed(value);
}

// ---------------------------------------------------------------------------------------------

void SpeedRSession::changeView(const std::function<void(SpeedRView&)>& change) {
    SpeedRView next = view_;
    change(next);
    // Words of the session's own in the info label (a start, a result, a refusal) stay until the
    // device is armed again or the link reports a change of its own.
    if (next.info != view_.info) holdInfo_ = !linkWriting_ && !next.info.empty();
    if (next == view_) return;
    view_ = std::move(next);
    if (observer_) observer_->viewChanged(view_);
}

SyncDisplay SpeedRSession::syncDisplay() const { return link_ ? link_->syncDisplay() : SyncDisplay{}; }
bool SpeedRSession::isStartSender() const { return startRole_.load(); }
bool SpeedRSession::connected() const { return link_ && link_->connected(); }
std::optional<double> SpeedRSession::clockOffset() const { return link_ ? link_->clockOffset() : std::nullopt; }

void SpeedRSession::tearDown() {
    if (tornDown_) return;
    tornDown_ = true;
    camera_.stop();  // joins the frame queue: no frame handler runs after this
    lifetime_.end();
    reArm_.cancel();
    snap_.cancel();
    flashOff_.cancel();
    if (link_) {
        link_->stopSyncTimer();
        link_->tearDownMultipeer();
    }
}

}  // namespace meters
