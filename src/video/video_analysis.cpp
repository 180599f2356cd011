/*
 * Measures the speed of an object in one movie and keeps the state the screen shows. open() loads
 * the movie with its view angle, filming rate and kept points; setPoint() then marks the in and
 * out points and, by applied_.trackMode, starts the object tracker (0), the blob tracker (1) or a
 * calculation from the two points alone. A run comes back on the main queue through drawTrack()
 * and startCalc(), which fill the track and report the speed or the refusal. What the screen sees
 * is changed through changeView(), and a change of settings goes through applySettings(), which
 * decides whether to recompute, track again or start over.
 */
#include "video/video_analysis.h"

#include <algorithm>
#include <cmath>

#include "kit/number_texts.h"
#include "kit/dist_dict.h"
#include "kit/view_angle.h"
#include "platform/core/log.h"
#include "platform/dispatch/main_queue.h"
#include "platform/dispatch/serial_queue.h"
#include "platform/media/frame_player.h"
#include "platform/store/user_defaults.h"
#include "video/movie_capture_rate.h"
#include "video/movie_checks.h"
#include "video/movie_view_angle.h"
#include "video/saved_videos.h"

namespace video {

namespace {

// More than a label: step() compares the button's title with this text to tell whether an in point
// is set, so a reset has to put back exactly this one.
constexpr const char* kSetInPoint = "SET IN POINT";
constexpr const char* kSetOutPoint = "SET OUT POINT";
constexpr const char* kStartTracking = "START TRACKING";
constexpr const char* kNotValid = "Not a valid in point";
constexpr const char* kNotValidOutTitle = "Not a valid out point";
constexpr const char* kNotValidIn =
    "Scroll the video to the frame where the object first has entered the screen. Drag the cross hair to the middle "
    "of the object (roughly)";
constexpr const char* kSaveFailedTitle = "Video failed to save";
constexpr const char* kViewAngleNotKeptTitle = "The view angle is not kept with the movie";
constexpr const char* kCaptureRateNotKeptTitle = "The filming frame rate is not kept with the movie";
constexpr const char* kEndsEarlyTitle = "The movie ends early";

}  // namespace

VideoAnalysis::VideoAnalysis(Services services)
    : services_(std::move(services)), run_(std::make_unique<TrackingRun>(dispatch::mainQueue())) {
    // Filled in only when the caller gave no factory, so a tracker of the caller's own stays in
    // use.
    if (!services_.makeTracker) services_.makeTracker = vision::makeObjectTracker;
}

VideoAnalysis::~VideoAnalysis() {
    // Ended before the two waits below, so that the completion of a save still under way is
    // dropped instead of reaching a half-destroyed object.
    lifetime_.end();
    run_.reset();        // cancels and waits for a run
    saveQueue_.reset();  // lets a copy under way finish
}

void VideoAnalysis::changeView(const std::function<void(AnalysisView&)>& change) {
    // The change is made on a copy and the hint worked out from that copy, so the observer gets
    // one finished state. An empty change is useful too: it refreshes the hint after lastFailed_
    // or the running state has moved. When nothing differs in the end, the observer is not called.
    AnalysisView next = view_;
    change(next);
    next.hint = analysisHint(applied_.trackMode, step(next), pointsKept_, minimumTravel(frame_));
    if (next == view_) return;
    view_ = std::move(next);
    if (observer_) observer_->viewChanged(view_);
}

AnalysisStep VideoAnalysis::step(const AnalysisView& v) const {
    // Visible result buttons mean that measuring has begun. A run under way then comes before an
    // earlier failure, and only with neither is the movie measured. Without the buttons the title
    // of the point button decides.
    if (v.resultButtons)
        return isTracking() ? AnalysisStep::tracking : lastFailed_ ? AnalysisStep::failed : AnalysisStep::measured;
    return v.pointTitle == kSetInPoint ? AnalysisStep::noInPoint : AnalysisStep::inPointSet;
}

void VideoAnalysis::alert(const std::string& title, const std::string& message, bool translatable,
                          bool answeredWithOk) {
    if (observer_) observer_->alertRaised({title, message, translatable, answeredWithOk});
}

void VideoAnalysis::report(const AnalysisResult& result) {
    if (observer_) observer_->resultMeasured(result);
}

// ---------------------------------------------------------------------------------------------
// Opening and settings

bool VideoAnalysis::open() {
    store::UserDefaults& defaults = *services_.defaults;
    // Written only where nothing is stored yet, so the user's own settings survive each opening.
    if (!defaults.object(kSetSpeedVKey)) defaults.set(kSetSpeedVKey, store::Value(setSpeedVDefault()));
    if (!defaults.object(kit::kDistDictKey))
        defaults.set(kit::kDistDictKey, store::Value(store::Dictionary{{"distance", store::Value(0)},
                                                                        {"distanceR", store::Value(0)},
                                                                        {"unit", store::Value(1)}}));
    // The movie is measured with its own view angle; "currFOV" says it to the other screens.
    const std::optional<double> kept = givenViewAngle_ ? givenViewAngle_ : readMovieViewAngle(videourl_);
    // An angle given by the caller wins over the one kept with the movie; the camera's angle is
    // the last resort and is marked as not known, which keeps saveVideo() from writing it into the
    // copy as a fact.
    adoptViewAngle(kept ? *kept : services_.cameraViewAngle, kept.has_value());
    const SetSpeedV set = readSetSpeedV(defaults.object(kSetSpeedVKey));
    settings_ = calcSettings();
    // Set before the first changeView(), because the hint depends on the tracking mode.
    applied_ = {set.trackingMode, set.confidence, settings_.distance, settings_.currFov};

    const bool saved = isSavedVideo(videourl_, services_.documents);
    changeView([saved](AnalysisView& v) {
        v.speedShown = false;
        v.resultButtons = false;
        v.resultsShown = false;
        v.saved = saved;
    });

    std::string why;
    if (!openMovie(why)) {
        if (observer_) observer_->cannotAnalyse(why);
        return false;
    }
    // The filming rate needs the movie's own.
    const std::optional<double> rate = givenCaptureRate_ ? givenCaptureRate_ : readMovieCaptureRate(videourl_);
    // Without a given or kept rate the movie counts as filmed at its own frame rate, and
    // captureRateKept_ stays false, so this assumption is not written to a saved copy.
    adoptCaptureRate(rate ? *rate : baseFPS_, rate.has_value());
    // Worked out a second time: frame_, baseFPS_ and captureRate_ have their values only now that
    // the movie is open. applied_ has to match, or the next applySettings() would take the
    // difference for a change by the user.
    settings_ = calcSettings();
    applied_ = {set.trackingMode, set.confidence, settings_.distance, settings_.currFov, settings_.filmedPerMovieSecond};
    changeView([this](AnalysisView& v) {
        v.trackRect = startTrackRect(frame_);
        v.trackRectShown = true;
        v.trackRectMovable = true;
    });
    // Last, since it presses the in point by itself: that needs the player, the applied mode and a
    // rectangle that is shown and movable.
    if (services_.keepPoints) restorePoints();
    return true;
}

// The kept points are set as the user set them: the in point pressed on its frame, then the player
// on the out point's frame with the rectangle there, so that one press measures again.
void VideoAnalysis::restorePoints() {
    const std::optional<MarkedPoints> kept = readMoviePoints(videourl_, player_->duration(), frame_);
    if (!kept) return;
    pointsKept_ = true;
    seekTo(kept->in.time);
    // Passed as dragged to set pointset_; otherwise orginalTracker() would refuse the in point
    // with an alert.
    trackRectEdited(kept->in.rect, true);
    setPoint();
    // The point was not taken, so everything goes back to the start, the kept mark in pointsKept_
    // included.
    if (!points_.hasIn) {
        resetPoints();
        return;
    }
    if (kept->out) {
        seekTo(kept->out->time);
        trackRectEdited(kept->out->rect, true);  // the object tracker's rectangle stays where it was marked
    }
}

void VideoAnalysis::keepMarkedPoints(const std::optional<MarkedPoint>& out) {
    // Cleared even when nothing is written below: from this press on the points are the user's new
    // ones and no longer those restored from the movie.
    pointsKept_ = false;
    if (!services_.keepPoints || !markedIn_) return;
    for (const std::optional<std::filesystem::path>& movie : {std::optional(videourl_), savedCopy_}) {
        std::string error;
        // Uses markedIn_ and not points_.inTime, which for the blob tracker is the frame before
        // the mark. With a mark on frame 10, inTime is that of frame 9; keeping it would restore
        // the mark on 9 and slip back one more frame at each opening. A failed write is only
        // logged, as the measurement does not depend on it.
        if (movie && !writeMoviePoints(*movie, {*markedIn_, out}, &error)) qlog::line("keeping the points: " + error);
    }
}

bool VideoAnalysis::openMovie(std::string& why) {
    auto player = media::FramePlayer::open(videourl_.string(), &why);
    if (!player) return false;
    // Refused now rather than after the user has marked it.
    why = sizeProblem(player->width(), player->height());
    if (why.empty()) why = frameTimesProblem(player->frameTimes());
    if (!why.empty()) return false;
    const auto frames = frameCountFor(player->frameRate(), player->duration(), &why);
    if (!frames) return false;
    // The members are filled only after all checks have passed, so a refused movie leaves player_
    // empty and the methods that test it do nothing.
    player_ = std::move(player);
    frame_ = {player_->width(), player_->height()};
    baseFPS_ = player_->frameRate();
    changeView([&](AnalysisView& v) {
        v.frame = frame_;
        v.sliderMaximum = *frames;
        // Starts in the middle, as the player does below: with 301 frames the slider stands at
        // 150.
        v.sliderValue = *frames / 2;
    });
    player_->seek(player_->duration() / 2);
    showFrame();
    // A movie cut short is measured on the frames it holds; the user hears where they stop.
    if (const std::string early = player_->endsEarly(); !early.empty()) {
        qlog::line("analysis: " + early);
        // Only a notice: the movie still opens and can be measured.
        alert(kEndsEarlyTitle, endsEarlyNotice(early), false, true);
    }
    return true;
}

void VideoAnalysis::applySettings() {
    if (!player_) return;
    // The settings screen changes the movie's view angle through "currFOV".
    const float storedFov = services_.defaults->floatValue(kCurrFovKey);
    // Compared as floats, since movieFov() is what adoptViewAngle() stored. An untouched setting
    // therefore compares equal, and the movie is not written again each time the settings screen
    // closes.
    if (storedFov > 0 && storedFov != movieFov()) keepViewAngle(kit::viewAngleOf(storedFov));
    // And its filming rate through "captureFPS".
    const float storedRate = services_.defaults->floatValue(kCaptureFpsKey);
    // The same float comparison: a rate of 29.97 comes back as 29.97f, which is not equal to the
    // double 29.97 and would look like a change.
    if (isUsableCaptureRate(storedRate) && storedRate != static_cast<float>(captureRate_)) keepCaptureRate(storedRate);
    const SetSpeedV set = readSetSpeedV(services_.defaults->object(kSetSpeedVKey));
    // Taken after the angle and the rate above were adopted, because calcSettings() reads them
    // from the members and not from the stored defaults.
    const CalcSettings fresh = calcSettings();
    const AppliedSetup stored{set.trackingMode, set.confidence, fresh.distance, fresh.currFov,
                              fresh.filmedPerMovieSecond};
    const SetupReaction reaction = setupReaction(applied_, stored, objectRunMade_);
    settings_ = fresh;
    fromSetUp(reaction, stored);
}

bool VideoAnalysis::setViewAngle(double degrees) {
    if (!isUsableViewAngle(degrees)) return false;
    // Stores the new factor under "currFOV" as well, so applySettings() finds no difference there
    // and goes straight on to what the new angle means for the result.
    keepViewAngle(degrees);
    applySettings();
    return true;
}

void VideoAnalysis::keepViewAngle(double degrees) {
    std::string error;
    // When the movie cannot take the angle the user is told, but the angle is still adopted and
    // used for as long as this object lives. A failure on the saved copy only goes to the log.
    if (!writeMovieViewAngle(videourl_, degrees, &error)) alert(kViewAngleNotKeptTitle, error, false, true);
    // The saved copy is the same movie.
    if (savedCopy_ && !writeMovieViewAngle(*savedCopy_, degrees, &error)) qlog::line("copy's view angle: " + error);
    adoptViewAngle(degrees, true);
}

void VideoAnalysis::adoptViewAngle(double degrees, bool known) {
    // Set before movieFov() is called, which reads it. An angle of 0 or less leaves "currFOV" as
    // it was.
    viewAngle_ = degrees;
    if (degrees > 0) services_.defaults->set(kCurrFovKey, store::Value(movieFov()));
    changeView([&](AnalysisView& v) {
        v.viewAngle = viewAngleText(degrees);
        v.viewAngleKnown = known;
    });
}

bool VideoAnalysis::setCaptureRate(double fps) {
    if (!isUsableCaptureRate(fps)) return false;
    keepCaptureRate(fps);
    applySettings();
    return true;
}

void VideoAnalysis::keepCaptureRate(double fps) {
    std::string error;
    // As with the view angle: a failed write raises an alert, yet the rate is used from here on.
    if (!writeMovieCaptureRate(videourl_, fps, &error)) alert(kCaptureRateNotKeptTitle, error, false, true);
    if (savedCopy_ && !writeMovieCaptureRate(*savedCopy_, fps, &error)) qlog::line("copy's filming rate: " + error);
    adoptCaptureRate(fps, true);
}

void VideoAnalysis::adoptCaptureRate(double fps, bool kept) {
    captureRate_ = fps;
    captureRateKept_ = kept;
    // Stored as a float, the form in which applySettings() reads it back and compares it.
    services_.defaults->set(kCaptureFpsKey, store::Value(static_cast<float>(fps)));
    changeView([&](AnalysisView& v) {
        v.captureRate = captureRateText(fps);
        v.slowMotion = filmedPerMovieSecond(baseFPS_, fps) != 1;
    });
}

ResultsVHandover VideoAnalysis::resultsHandover() const {
    // The track is converted with the filmed seconds per movie second on the way out, while
    // timeArray_ is handed over in movie time; blobArray_ itself stays unconverted, so the
    // player's frames can still be matched to it.
    return {timeArray_, filmedTrack(blobArray_, settings_.filmedPerMovieSecond), resultDict_, frame_};
}

float VideoAnalysis::movieFov() const { return static_cast<float>(kit::fovFactor(viewAngle_, 1)); }

CalcSettings VideoAnalysis::calcSettings() const {
    // The stored defaults are the base, and this movie's own angle, frame size and rate ratio are
    // laid over them. A value changed on another screen thus counts only once applySettings() has
    // adopted it.
    CalcSettings s = calcSettingsFrom(*services_.defaults);
    s.currFov = movieFov();
    s.frame = frame_;
    s.filmedPerMovieSecond = filmedPerMovieSecond(baseFPS_, captureRate_);
    return s;
}

void VideoAnalysis::fromSetUp(SetupReaction reaction, const AppliedSetup& stored) {
    // Replaced before the reaction is carried out, because recompute() and resetPoints() choose
    // their way by applied_.trackMode.
    applied_ = stored;
    switch (reaction) {
        case SetupReaction::none:
            break;
        case SetupReaction::recompute:
            recompute();
            break;
        case SetupReaction::rerunTracker:
            // The tracker's drawing steps the player forward from where it stands, so it has to be
            // back on the in frame first.
            seekTo(points_.inTime);
            startObjectRun();
            break;
        case SetupReaction::resetPoints:
            resetPoints();
            break;
    }
}

// A new speed from the same track or points.
void VideoAnalysis::recompute() {
    // Mode 2 has no track, so its speed comes from the two points again. Otherwise the last track
    // is used, but not during a run: startCalc() reads the settings afresh when that ends. The
    // direction in fromR_ is passed on only in mode 1, where the tracker finds it. A refused
    // calculation leaves the former speed and resultDict_ standing.
    if (applied_.trackMode == 2 && points_.hasOut) {
        pointsResult();
    } else if (!blobArray_.empty() && !isTracking()) {
        const CalcOutcome calc =
            calcResult(blobArray_, applied_.trackMode == 1 ? std::optional<bool>(fromR_) : std::nullopt, settings_);
        if (calc.noDistance) alert(kNoDistanceHead, kNoDistanceMessage, false, false);
        if (calc.accepted()) {
            resultDict_ = calc.resultDict;
            changeView([&](AnalysisView& v) { showSpeed(v, calc.speed, calc.speedUnit); });
        }
    }
}

void VideoAnalysis::cancelRun() { run_->cancel(); }

// ---------------------------------------------------------------------------------------------
// Frames

double VideoAnalysis::currentTime() const { return player_ ? player_->currentTime() : 0; }

bool VideoAnalysis::seekTo(double t) {
    if (!player_) return false;
    // Goes to the time of a real frame, so a kept or calculated time that falls between two frames
    // still lands on one of them.
    const bool shown = player_->seek(nearestFrameTime(player_->frameTimes(), t));
    sliderToPlayer();
    showFrame();
    return shown;
}

// The slider on the frame the player shows, after the player was moved other than by the slider.
void VideoAnalysis::sliderToPlayer() {
    // Rounded, not cut off: a frame at 1.999 s with 30 frames per second gives 59.97 and belongs
    // to step 60, where a plain cast would show 59.
    const int step = static_cast<int>(std::lround(player_->currentTime() * baseFPS_));
    changeView([step](AnalysisView& v) { v.sliderValue = step; });
}

void VideoAnalysis::showFrame() {
    if (player_ && observer_) observer_->pictureShown(player_->image());
}

void VideoAnalysis::dragTrackRect(const FrameRect& r) {
    if (!view_.trackRectMovable || !view_.trackRectShown) return;
    // Sized where it is, then moved by its centre, as a pinch and a drag leave it.
    const FrameRect now = view_.trackRect;
    const FrameRect sized = clampTrackRect({now.x, now.y, r.w, r.h}, frame_);
    // Moved by the distance between the centres, so the rectangle lands on the asked centre even
    // if its size was limited. From (100, 100) with 40 x 40, a request for 60 x 60 centred on
    // (200, 200) is first sized to a centre of (130, 130), then moved by 70 each way to (170,
    // 170).
    const double dx = r.centreX() - sized.centreX(), dy = r.centreY() - sized.centreY();
    trackRectEdited({sized.x + dx, sized.y + dy, sized.w, sized.h}, true);
}

void VideoAnalysis::trackRectEdited(const FrameRect& r, bool dragged) {
    // Holds for restored points too: once the object tracker's in point is set the rectangle is
    // locked, and an edit is ignored.
    if (!view_.trackRectMovable || !view_.trackRectShown) return;
    // Remembers that the rectangle was placed since the last mark; the in point of modes 1 and 2
    // is refused without it.
    if (dragged) pointset_ = true;
    changeView([&](AnalysisView& v) { v.trackRect = clampTrackRect(r, frame_); });
}

void VideoAnalysis::scrollaFilm(int value) {
    if (!player_) return;
    changeView([value](AnalysisView& v) { v.sliderValue = value; });
    // The slider counts frames: 45 at 30 frames per second is 1.5 s. Its value is left as the user
    // set it and not read back from the player.
    player_->seek(value / baseFPS_);
    frameChanged();
}

void VideoAnalysis::steppaVideo(int frames) {
    // A step the player cannot make is refused as a whole, so the slider does not run ahead of the
    // picture.
    if (!player_ || frames == 0 || !player_->canStep(frames)) return;
    player_->step(frames);
    changeView([frames](AnalysisView& v) { v.sliderValue = std::clamp(v.sliderValue + frames, 0, v.sliderMaximum); });
    frameChanged();
}

void VideoAnalysis::frameChanged() {
    showFrame();
    // With fewer than 6 entries the rectangle is left alone, neither moved to the track nor
    // hidden.
    if (blobArray_.size() >= 6) updateFrame(player_->currentTime());
}

void VideoAnalysis::updateFrame(double t) {
    // Looks for the entry whose time is within 2 ms of the shown frame. That is less than half the
    // 4.17 ms between frames at 240 per second, so a neighbour is not taken by mistake. Without a
    // match, or at index 0, the rectangle is hidden.
    size_t i = 0;
    while (i < timeArray_.size() && std::abs(timeArray_[i] - t) >= 0.002) ++i;
    changeView([&](AnalysisView& v) {
        const bool onTrack = i > 0 && i < timeArray_.size() && i < blobArray_.size();
        if (onTrack) placeRectOn(v, blobArray_[i]);
        v.trackRectShown = onTrack;
    });
}

void VideoAnalysis::placeRectOn(AnalysisView& v, const blobDict& e) const {
    // An entry holds the centre and the size, the rectangle its corner: xm 320 with posX 40 gives
    // x 300.
    v.trackRect = clampTrackRect({e.xm - e.posX / 2, e.ym - e.posY / 2, e.posX, e.posY}, frame_);
}

// ---------------------------------------------------------------------------------------------
// Points

void VideoAnalysis::setPoint() {
    // One run at a time: new points wait until the last run has ended.
    if (!player_ || isTracking()) return;
    if (applied_.trackMode == 0)
        visionTracker();
    else
        orginalTracker();
}

void VideoAnalysis::visionTracker() {
    const double t = player_->currentTime();
    // The first press marks the object and locks the rectangle, so what was marked is what the
    // tracker is given. The second press, on the same button now titled START TRACKING, settles
    // the out point, if there is one, and starts the run.
    if (!points_.hasIn) {
        markedIn_ = MarkedPoint{t, view_.trackRect};
        changeView([](AnalysisView& v) {
            v.trackRectMovable = false;
            v.pointTitle = kStartTracking;
        });
        markObjectIn(points_, view_.trackRect, t);
        return;
    }
    const FrameRect rect = view_.trackRect;
    // drawTrack() moves the player by relative steps, so it is put back on the in frame when
    // markObjectStart() asks for it.
    if (markObjectStart(points_, t)) seekTo(points_.inTime);
    keepMarkedPoints(points_.hasOut ? std::optional<MarkedPoint>(MarkedPoint{points_.outTime, rect}) : std::nullopt);
    changeView([](AnalysisView& v) { v.resultButtons = true; });
    startObjectRun();
}

void VideoAnalysis::startObjectRun() {
    TrackRunInput in;
    in.movie = videourl_.string();
    in.bBox = points_.bBox;
    in.inTime = points_.inTime;
    // 0 tells trackMovie() that there is no out point, and it then tracks to just before the end
    // of the movie.
    in.outTime = points_.hasOut ? points_.outTime : 0;
    in.threshold = trackerThreshold(services_.defaults->object(kSetSpeedVKey));
    // Emptied before the start, so a run that ends without entries does not leave the previous
    // track behind.
    blobArray_.clear();
    timeArray_.clear();
    lastFailed_ = false;
    changeView([](AnalysisView& v) { v.track = {}; });
    if (run_->startTracker(in, services_.makeTracker, midFrameStore(), *this)) {
        // Set only if the run really started. setupReaction() gets it to choose what a later
        // change of settings leads to.
        objectRunMade_ = true;
        changeView([](AnalysisView& v) { v.resetTitle = "STOP"; });
    }
}

// Where a run keeps "midimg.jpg" and "midPos": nowhere without a temporary folder.
MidFrameStore VideoAnalysis::midFrameStore() const {
    if (!services_.temporaryDir) return {};
    return {services_.defaults, *services_.temporaryDir};
}

void VideoAnalysis::orginalTracker() {
    const FrameRect rect = view_.trackRect;
    if (points_.hasIn) {
        // With both points set, further presses do nothing until resetPoints().
        if (points_.hasOut) return;
        std::string why;
        // A refused out point leaves the in point and pointset_ as they are, so the user can move
        // on to another frame and press again.
        if (!markBlobOut(points_, rect, player_->currentTime(), baseFPS_, pointset_, frame_, &why)) {
            alert(kNotValidOutTitle, why, false, true);
            return;
        }
        pointset_ = false;
        keepMarkedPoints(MarkedPoint{points_.outTime, rect});
        changeView([](AnalysisView& v) {
            v.trackRectShown = false;
            v.resultButtons = true;
            v.resetTitle = "RESET";
        });
        // Mode 1 follows the object between the two points, and its speed arrives later in
        // startCalc(); the other mode has it at once from the points.
        if (applied_.trackMode == 1) {
            startBlobRun();
            changeView([](AnalysisView&) {});  // the hint says the run is under way
        } else {
            pointsResult();
        }
        return;
    }
    if (!pointset_) {
        alert(kNotValid, kNotValidIn, false, true);
        return;
    }
    markedIn_ = MarkedPoint{player_->currentTime(), rect};
    // The blob tracker compares with the frame before the marked one.
    const int i = player_->currentIndex();
    // With frame 12 marked, the time of frame 11 goes along as the one to compare with. On the
    // first frame there is none before it, and the index is held at 0.
    markBlobIn(points_, rect, player_->currentTime(), player_->frameTimes()[size_t(std::max(i - 1, 0))]);
    changeView([](AnalysisView& v) { v.pointTitle = kSetOutPoint; });
    pointset_ = false;
}

void VideoAnalysis::startBlobRun() {
    lastFailed_ = false;
    BlobRunInput in;
    in.movie = videourl_.string();
    in.inTime = points_.inTime;
    in.outTime = points_.outTime;
    in.startX = points_.startX;
    in.startY = points_.startY;
    in.stopX = points_.stopX;
    in.stopY = points_.stopY;
    in.startW = points_.startW;
    // Passes this object as the delegate: the end arrives in startCalc(), with no drawing calls on
    // the way.
    run_->startBlob(in, midFrameStore(), *this);
}

void VideoAnalysis::pointsResult() {
    // Takes markedInTime, the time of the frame on which startX and startY were marked. With marks
    // on frames 10 and 20 at 30 frames per second the object took 10/30 s; from inTime, one frame
    // earlier, it would be 11/30 s and the speed too low.
    const SimpleOutcome o = simpleCalc({points_.startX, points_.startY, points_.stopX, points_.stopY,
                                        points_.markedInTime, points_.outTime},
                                       settings_);
    AnalysisResult result;
    if (o.noDistance) {
        alert(kNoDistanceHead, kNoDistanceMessageSimple, false, true);
        result.alerts.push_back(kNoDistanceHead);
    }
    result.accepted = o.accepted();
    result.distCorr = o.distCorr;
    result.speedUnit = o.speedUnit;
    // Set before the empty change below, as step() reads it to work out the hint.
    lastFailed_ = !o.accepted();
    changeView([](AnalysisView&) {});  // the hint says how it ended
    if (!o.accepted()) {
        result.refusal = refusalReason(o.refusal);
        alert(kNoSpeedHead, result.refusal, false, true);
    } else {
        result.speed = o.speed;
        changeView([&](AnalysisView& v) { showSpeed(v, o.speed, o.speedUnit); });
        // No tracking run takes place in this mode to store the middle position, so it is stored
        // here, and only with an accepted speed.
        services_.defaults->set(kMidPosKey, store::Value(o.midPos));
    }
    report(result);
}

void VideoAnalysis::resetPoints() {
    // During an object run the button reads STOP. The points stay, and startCalc() still measures
    // the track so far; only a further press, after the run has ended, clears everything.
    if (applied_.trackMode == 0 && isTracking()) {
        run_->cancel();  // STOP: the run ends with what it has
        return;
    }
    changeView([this](AnalysisView& v) {
        v.resultButtons = false;
        v.resultsShown = false;
        v.trackRect = startTrackRect(frame_);
        v.trackRectShown = true;
        v.trackRectMovable = true;
        v.speedText = kit::deciMal(0, 1);
        v.speedFigures = false;
        v.speedSmallTail = 0;
    });
    // Back on the frame the user marked (the blob tracker's in time is the frame before it).
    const double in = applied_.trackMode == 0 ? points_.inTime : points_.markedInTime;
    // This and the in time are read before points_ is emptied, or the player could not return to
    // the marked frame.
    const bool hadIn = points_.hasIn;
    points_ = {};
    markedIn_.reset();
    pointsKept_ = false;
    objectRunMade_ = false;
    lastFailed_ = false;
    if (hadIn) seekTo(in);
    blobArray_.clear();
    timeArray_.clear();
    pointset_ = false;
    // A second change, made after the members are cleared, so that the hint is worked out from the
    // cleared state.
    changeView([](AnalysisView& v) {
        v.pointTitle = kSetInPoint;
        v.track = {};
    });
}

// ---------------------------------------------------------------------------------------------
// The end of a run

void VideoAnalysis::drawTrack(int frames, BlobArray entries) {
    // The entries so far replace the former ones as a whole. Their times are not known here:
    // timeArray_ stays empty until startCalc().
    blobArray_ = std::move(entries);
    if (blobArray_.empty() || !player_) return;
    // Keeps the picture in pace with the tracker: with every 2nd frame tracked this is called on
    // each count divisible by 4 and steps 4 frames.
    player_->step(frames);
    sliderToPlayer();
    changeView([&](AnalysisView& v) {
        v.track = drawBall(blobArray_, false);
        placeRectOn(v, blobArray_.back());
        v.trackRectShown = true;
    });
    showFrame();
}

void VideoAnalysis::startCalc(TrackResult run) {
    blobArray_ = run.blobArray;
    timeArray_ = run.timeArray;
    if (applied_.trackMode == 1) fromR_ = run.fromR;
    // Read afresh, since the stored settings may have changed while the run was under way.
    settings_ = calcSettings();
    const StartCalcOutcome o = video::startCalc(run, applied_.trackMode, settings_);
    // Set before the view is changed, so the hint already says whether the run gave a speed.
    lastFailed_ = !o.calc.accepted();
    changeView([](AnalysisView& v) { v.resetTitle = "RESET"; });
    AnalysisResult result;
    for (const Alert& a : o.alerts) {
        alert(a.head, a.message, a.translatable, false);
        result.alerts.push_back(a.head);
    }
    // For a run that could not read the movie the refusal is the run's own error; otherwise it is
    // the reason the calculation gives.
    result.accepted = o.calc.accepted();
    if (!result.accepted)
        result.refusal = run.end == TrackResult::End::failed ? run.error : refusalReason(o.calc.refusal);
    result.distCorr = o.calc.distCorr;
    result.speedUnit = o.calc.speedUnit;
    // The unit is shown even when the speed is refused.
    if (!o.calc.speedUnit.empty()) changeView([&](AnalysisView& v) { v.speedUnit = o.calc.speedUnit; });
    if (o.calc.accepted()) {
        resultDict_ = o.calc.resultDict;
        result.speed = o.calc.speed;
        result.resultDict = resultDict_;
        changeView([&](AnalysisView& v) { showSpeed(v, o.calc.speed, o.calc.speedUnit); });
    }
    // The player is stepped first and the slider follows it; frameChanged() then puts the
    // rectangle on the entry for that frame, using the arrays filled at the top.
    if (o.showResult && player_) {
        player_->step(o.drawing.playerStep);
        sliderToPlayer();
        changeView([&](AnalysisView& v) {
            v.resultsShown = true;
            v.track = o.drawing;
        });
        frameChanged();
    }
    // Reported last, once for each ended run, with or without a speed, when the view already shows
    // the outcome.
    report(result);
}

void VideoAnalysis::showSpeed(AnalysisView& v, float speed, const std::string& unit) const {
    const SpeedText s = formatSpeed(speed);
    v.speedText = s.text;
    v.speedFigures = true;
    v.speedSmallTail = s.smallTail;
    v.speedUnit = unit;
    v.speedShown = true;
}

// ---------------------------------------------------------------------------------------------
// Saving

void VideoAnalysis::saveVideo() {
    // Refuses a second copy of the same movie. A failed save clears only the saving mark, so the
    // user can try again.
    if (view_.saved || view_.saving) return;
    changeView([](AnalysisView& v) { v.saving = true; });
    if (!saveQueue_) saveQueue_ = std::make_unique<dispatch::SerialQueue>("Video Saving Queue");
    // Wrapped in the lifetime: the copy may finish when this object is already gone, and its end
    // is then dropped.
    auto done = lifetime_.wrap([this](const std::optional<std::filesystem::path>& copy, const std::string& error) {
        changeView([ok = copy.has_value()](AnalysisView& v) {
            v.saving = false;
            if (ok) v.saved = true;
        });
        if (!copy) {
            alert(kSaveFailedTitle, error, false, true);
            return;
        }
        savedCopy_ = *copy;
        // What was kept with the movie while the copy was made goes with it too.
        std::string why;
        // While the copy was being made savedCopy_ was still empty, so a new angle or rate went to
        // the original alone; writing both again brings the copy up to date.
        if (view_.viewAngleKnown && !writeMovieViewAngle(*savedCopy_, viewAngle_, &why))
            qlog::line("copy's view angle: " + why);
        if (captureRateKept_ && !writeMovieCaptureRate(*savedCopy_, captureRate_, &why))
            qlog::line("copy's filming rate: " + why);
        // The points are read back from the original, where keepMarkedPoints() puts them, and only
        // when points are kept at all.
        if (const auto kept = services_.keepPoints ? readMoviePoints(videourl_, player_ ? player_->duration() : 0, frame_)
                                                   : std::nullopt) {
            if (!writeMoviePoints(*savedCopy_, *kept, &why)) qlog::line("keeping the points: " + why);
        }
    });
    // The copy keeps the angle the movie is measured with, unless it is only the camera's guess.
    const std::optional<double> viewAngle = view_.viewAngleKnown ? std::optional<double>(viewAngle_) : std::nullopt;
    // The task holds copies of what it needs and not this object, whose members belong to the main
    // queue; the outcome is posted back there because it changes the view.
    saveQueue_->async([source = videourl_, documents = services_.documents, viewAngle, done]() mutable {
        std::string error;
        auto copy = importMovie(source, documents, viewAngle, &error);
        dispatch::mainQueue().post([done, copy = std::move(copy), error]() mutable { done(copy, error); });
    });
}

}  // namespace video
