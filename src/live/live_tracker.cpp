#include "live/live_tracker.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <sstream>

#include "kit/picture_span.h"
#include "kit/picture_stretch.h"
#include "kit/steady_light.h"
#include "live/entry_candidate.h"
#include "live/faint_trace.h"
#include "live/track_geometry.h"
#include "platform/core/log.h"

namespace live {

namespace {

constexpr double kObjectLostAfter = 0.5;
constexpr double kOffTheLine = 1.5 / 32;  // one and a half of the motion detector's columns
constexpr double kCarLostAfter = 1.0;
constexpr double kSpanToPredict = 3.0 / 32;  // three of the motion detector's columns

std::string debugLine(std::initializer_list<std::string> parts) {
    std::string s;
    for (const auto& p : parts) {
        if (!s.empty()) s += ' ';
        s += p;
    }
    return s;
}

std::string num(double v) {
    std::ostringstream o;
    o.precision(6);
    o << std::fixed << v;
    return o.str();
}

}  // namespace

struct LiveTracker::Core : std::enable_shared_from_this<Core> {
    TrackerServices services;
    TrackerOutputs outputs;
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>>(true);

    MotionDetection detectMotion;  // frame queue only (plus the atomic sensitivity)
    kit::SteadyLight steadyLight{MotionDetection::buffY0,  // frame queue only
                                 MotionDetection::buffY0 + MotionDetection::kRows * MotionDetection::buffH};
    kit::PictureStretch stretch;   // frame queue only
    std::atomic<bool> searchEveryFrame{false};

    mutable std::mutex mutex;
    // --- guarded by mutex ---
    TrackerConfig config;
    uint64_t generation = 0;  // one per START; requests carry it
    bool isTracking = false;
    bool objectFound = false;
    bool fromRight = false;
    bool midSnap = false;
    bool finishQueued = false;
    bool previewRight = false;  // the side the idle preview looks at; the track's side stays as it was
    EntryCandidate candidates[2];  // object mode before the first hit: left, right
    double lastSearched = -1;      // object mode: the frame time of the last search
    FaintTrace faint[2];           // object mode before the first hit: left, right
    bool tooSmall = false;         // the search ended on a faint trace
    bool lightFlickers = false;    // object mode: the light swung at the last search
    // Object mode: where the picture lies across the frames. The search runs on the picture spread
    // over the frame's width, so the track, its crops and its far edge are in picture widths.
    kit::PictureSpan picture;
    Rect cropRect;
    double startTime = 0;      // frame time of the earliest hit (valid when objectFound)
    double detectionTime = 0;  // frame time of the latest hit
    double lastReported = 0;   // object mode: frame time of the detector's latest point of the track
    std::vector<TrackPoint> trackingArray;  // times relative to startTime, in time order
    std::vector<double> hitTimes;           // the frame time of each point
    long sample = 0;
    int queueCount = 0;   // model or human requests of this measurement sent and not completed
    int inFlight = 0;     // frames handed to the detect queue and not yet done (any measurement)
    // ---

    double now() const { return services.clock ? services.clock() : services.main->now(); }

    // Runs fn on the main queue unless the tracker has gone by then.
    void onMain(std::function<void()> fn) {
        services.main->post([alive = alive, fn = std::move(fn)] {
            if (alive->load()) fn();
        });
    }
    void onMainAfter(double seconds, std::function<void()> fn) {
        services.main->postAfter(seconds, [alive = alive, fn = std::move(fn)] {
            if (alive->load()) fn();
        });
    }

    FinishedTrack trackLocked() const {
        FinishedTrack t;
        t.points = trackingArray;
        t.fromRight = fromRight;
        t.midSnap = midSnap;
        t.mode = config.mode;
        t.generation = generation;
        t.tooSmall = tooSmall;
        t.lightFlickers = lightFlickers;
        if (config.mode == trackingMode::object) t.picture = picture;
        return t;
    }

    // Hands the track over, once per measurement. Called with the mutex held, after the step's
    // last change to the track.
    void queueFinishLocked() {
        if (finishQueued) return;
        finishQueued = true;
        FinishedTrack track = trackLocked();
        const uint64_t gen = generation;
        onMain([self = shared_from_this(), track = std::move(track), gen] {
            {
                std::lock_guard lock(self->mutex);
                if (self->generation != gen) return;  // a new START came first: this track is gone
            }
            if (self->outputs.finishTracking) self->outputs.finishTracking(track);
        });
    }

    void addPointLocked(double t, const Rect& box, const Rect& crop, float conf, double edgeShift = 0) {
        if (!objectFound || t < startTime) {
            // The earliest hit starts the track's clock; rebase any later hits on it.
            const bool first = !objectFound;
            objectFound = true;
            startTime = t;
            for (size_t i = 0; i < trackingArray.size(); ++i) trackingArray[i].time = hitTimes[i] - t;
            if (first && config.mode == trackingMode::object) {
                onMain([self = shared_from_this()] {
                    if (self->outputs.hideZones) self->outputs.hideZones();
                });
            }
        }
        detectionTime = std::max(detectionTime, t);
        auto at = std::upper_bound(hitTimes.begin(), hitTimes.end(), t);
        const auto index = at - hitTimes.begin();
        hitTimes.insert(at, t);
        trackingArray.insert(trackingArray.begin() + index, TrackPoint{t - startTime, box, crop, conf, edgeShift});
    }

    void writeMid(const image::FramePtr& frame) {
        if (!frame || !frame->hasPixels() || !outputs.writeMidFrame || !services.globalQueue) return;
        services.globalQueue([write = outputs.writeMidFrame, frame] { write(frame); });
    }

    // The crop `elapsed` seconds after the first hit. Ends the measurement when the crop has
    // left the frame.
    CropPrediction predictLocked(double elapsed, bool& ended) {
        const CropPrediction p = predictCropFor(trackingArray, config.mode, fromRight, config.distance, elapsed);
        if (p.outside) {
            isTracking = false;
            ended = true;
            qlog::line(debugLine({"outside", std::to_string(queueCount), num(p.left)}));
        }
        return p;
    }

    // ---- object mode ----
    // Where inside its leading column the object's edge lies, from the last search's similarities:
    // the leading column changed by more than the detector's threshold and the column ahead by less,
    // and the place where the change crosses the threshold, between the two columns' centres, is
    // the edge. A change grows with the part of a block the object covers, so this follows the edge
    // across the column where the column itself can only say which one. In frame widths from the
    // leading column's centre, towards the direction of travel.
    double edgeShiftOf(int leading, bool right) const {
        const double threshold = 1.0 - detectMotion.sensitivity();
        const double here = 1.0 - detectMotion.columnSimilarity(leading);
        const double ahead = 1.0 - detectMotion.columnSimilarity(leading + (right ? -1 : 1));
        if (!(here > ahead)) return 0;
        const double across = std::clamp((here - threshold) / (here - ahead), 0.0, 1.0);
        return (right ? -across : across) / MotionDetection::kColumns;
    }

    // Whether the track's points lie far enough apart for their line to say where the object goes:
    // a slow object's first points, a frame apart, lie within a column or two of each other, and a
    // line through them can point anywhere. Until then the entry zone's crop, moved on when the
    // object reaches its far edge, keeps it in sight.
    bool spansToPredict() const {
        double low = 1, high = 0;
        for (const TrackPoint& p : trackingArray) {
            low = std::min(low, framePosition(p));
            high = std::max(high, framePosition(p));
        }
        return high - low >= kSpanToPredict - 1e-9;
    }
    bool predicts() const { return trackingArray.size() >= 4 && spansToPredict(); }

    void previewZones(const image::FramePtr& frame) {
        Rect crop;
        bool right;
        {
            std::lock_guard lock(mutex);
            previewRight = !previewRight;
            right = previewRight;
            cropRect = {right ? 0.5 : 0.0, 0.15, 0.5, 0.7};
            crop = cropRect;
        }
        const MotionResult m = detectMotion.detect(*steadyLight.steady(frame), crop.x, 0.15);
        if (m.rightCol >= 0) {
            onMain([self = shared_from_this(), right] {
                if (self->outputs.flashZone) self->outputs.flashZone(right);
            });
            onMainAfter(0.5, [self = shared_from_this()] {
                if (self->outputs.unflashZones) self->outputs.unflashZones();
            });
        }
    }

    void trackObject(const image::FramePtr& frame) {
        const double t = frame->time();
        const kit::PictureSpan span = frame->hasPixels() ? kit::pictureSpan(*frame) : kit::PictureSpan{};
        Rect crop;
        bool right, ended = false;
        uint64_t gen;
        double frameTime = 0;  // since the search before
        std::optional<double> expected;  // where the track's line puts the object in this frame
        {
            std::lock_guard lock(mutex);
            if (!isTracking) return;
            gen = generation;
            if (frame->hasPixels()) picture = span;
            if (objectFound && t - detectionTime > kObjectLostAfter) {
                isTracking = false;
                queueFinishLocked();
                return;
            }
            if (!objectFound) {
                if (!candidates[fromRight].following(lastSearched) && !faint[fromRight].following(lastSearched))
                    fromRight = !fromRight;
                EntryCandidate& candidate = candidates[fromRight];
                candidate.dropIfLost(t, kObjectLostAfter);
                cropRect = candidate.crop(entryCrop(trackingMode::object, fromRight));
            }
            if (predicts()) {
                const CropPrediction p = predictLocked(t - startTime, ended);
                cropRect = p.crop;
                expected = p.centre;
            } else if (trackingArray.size() >= 2 && spansToPredict()) {
                // Too few points to hold the object to a line, but enough to see where a fast one
                // has gone: the crop follows when the line puts it within a column of the crop's
                // far edge or past it.
                const CropPrediction p = predictCropFor(trackingArray, trackingMode::object, fromRight,
                                                        config.distance, t - startTime);
                const double column = 1.0 / MotionDetection::kColumns;
                const bool leaving = fromRight ? p.centre < cropRect.x + column
                                               : p.centre > cropRect.x + cropRect.width - column;
                if (leaving) cropRect = p.crop;
            }
            crop = cropRect;
            right = fromRight;
            frameTime = lastSearched >= 0 ? t - lastSearched : 0;
            lastSearched = t;
        }

        const image::FramePtr searched = stretch.stretched(steadyLight.steady(frame, span), span);
        const MotionResult m = detectMotion.detect(*searched, crop.x, crop.y);
        const float faintest = detectMotion.lowestSimilarity();
        const bool flickers = steadyLight.flickers();
        const int faintColumn = detectMotion.lowestColumn();

        std::lock_guard lock(mutex);
        // A START or STOP during the search leaves this frame's answer unused.
        if (generation != gen || (!isTracking && !ended)) return;
        lightFlickers = flickers;
        double pos;
        int row;
        bool hit;
        if (right) {
            pos = m.leftCol / 12.0;
            row = m.leftRow;
            hit = pos <= 1;
        } else {
            pos = m.rightCol / 12.0;
            row = m.rightRow;
            hit = pos >= 0;
        }
        if (!objectFound && !hit &&
            (faint[right].sighting(t, frameTime, faintest, faintColumn, right) ||
             faint[!right].passing(t, frameTime, faintest, faintColumn, !right))) {
            qlog::line("too small: a faint trace crossed without a hit");
            tooSmall = true;
            isTracking = false;
            queueFinishLocked();
            return;
        }
        // Seen well enough again: the entry candidate follows it. A lone hit, the first in longer than
        // an object is lost after, leaves the faint trace as it is: a small slow object the detector
        // reports a second or so apart would otherwise be neither followed nor refused.
        if (!objectFound && hit && candidates[right].seen()) faint[right].clear();
        const int leading = detectMotion.buffX0() + (right ? m.leftCol : m.rightCol);
        const TrackPoint point{0, {pos, 0.8 - row / 5.0, 1.0 / 12, 0.2}, crop, 0,
                               hit ? edgeShiftOf(leading, right) : 0};
        // Well off the track's line is not the object's leading edge: ahead of it, a plain surface
        // flickering in the light that the detector reports as the edge; behind it, a frame in which
        // the detector lost the front columns into its slowly following picture of the scene. It is
        // neither a point nor a sign of the object.
        if (hit && expected && std::abs(framePosition(point) - *expected) > kOffTheLine + 1e-9) hit = false;
        // Before the line can say where it is, the leading edge is still never well behind the track's
        // last point: a slow object whose front the detector's references have taken in shows its
        // back there, which moves as it likes.
        if (hit && objectFound && !expected && !trackingArray.empty()) {
            const double back = framePosition(trackingArray.back()) - framePosition(point);
            if ((right ? -back : back) > kOffTheLine + 1e-9) hit = false;
        }
        if (objectFound && !hit && faintest < FaintTrace::kFaint && faintColumn >= 0 && isTracking) {
            // A small object straddling two columns may change neither enough to count; its faint
            // trace where the track puts it (or, before the track can say, just ahead of its last
            // point) keeps it from being taken for lost. It is no point.
            const double at = (faintColumn + 0.5) / MotionDetection::kColumns;
            const double last = framePosition(trackingArray.back());
            const double ahead = right ? last - at : at - last;
            const bool onTrack = expected ? std::abs(at - *expected) <= kOffTheLine + 1e-9
                                          : ahead >= -kOffTheLine && ahead <= 3 * kOffTheLine;
            if (onTrack) detectionTime = std::max(detectionTime, t);
            const int inCrop = faintColumn - detectMotion.buffX0();
            if (!m.found() && inCrop >= 0 && inCrop < MotionDetection::kCropColumns &&
                faintPointFollows(trackingArray, t - startTime, frameTime, lastReported - startTime, faintColumn, right)) {
                // A slow object the detector no longer reports, seen faintly where the track's pace
                // puts it: that is where it is.
                Rect box = trackingArray.back().box;
                box.x = inCrop / 12.0;
                addPointLocked(t, box, crop, 0);
                if (reachesFarEdge(crop, box.x, right)) {
                    isTracking = false;
                    ended = true;
                }
            }
        }
        if (hit) {
            // The leading edge in the crop's last column: the object reaches at least this far,
            // but where its edge is the crop cannot tell (nor can the frame at its own edge).
            const bool cutOff = right ? m.leftCol == 0 : m.rightCol == MotionDetection::kCropColumns - 1;
            if (!objectFound) {
                EntryCandidate& candidate = candidates[right];
                if (cutOff) {
                    candidate.cutOff(t, crop, right);
                } else if (auto start = candidate.hit(t, point, right)) {
                    candidates[0].clear();
                    candidates[1].clear();
                    for (const TimedPoint& p : *start)
                        addPointLocked(p.time, p.point.box, p.point.crop, 0, p.point.edgeShift);
                    lastReported = t;
                } else {
                    candidate.nearFarEdge(point, right);
                }
            } else if (cutOff) {
                // Seen, so not lost; until the track can predict, the crop moves on after it.
                detectionTime = std::max(detectionTime, t);
                if (!predicts()) cropRect = cropMovedOn(crop, right);
            } else {
                addPointLocked(t, point.box, crop, 0, point.edgeShift);
                lastReported = t;
            }
            if (objectFound && isTracking && reachesFarEdge(crop, pos, right)) {
                isTracking = false;
                ended = true;
            }
            if (objectFound && !cutOff && !midSnap) {
                const double centre = crop.x + (pos + 1.0 / 24) * crop.width;
                if (right ? centre < 0.45 : centre > 0.55) {
                    midSnap = true;
                    writeMid(frame);
                }
            }
        }
        if (ended) queueFinishLocked();
    }

    // ---- car and human modes ----
    void detectRequest(const image::FramePtr& frame, uint64_t gen) {
        if (!frame->hasPixels()) return;
        const double t = frame->time();
        Rect crop;
        trackingMode mode;
        {
            std::lock_guard lock(mutex);
            // A step that starts after its measurement has ended does nothing.
            if (generation != gen || !isTracking) return;
            mode = config.mode;
            const bool isHuman = mode == trackingMode::human;
            const double lostAfter = isHuman ? (config.newDevice ? 0.5 : 1.5) : kCarLostAfter;
            if (objectFound && t - detectionTime > lostAfter && queueCount == 0) {
                isTracking = false;
                qlog::line(debugLine({"timeout", std::to_string(queueCount)}));
                queueFinishLocked();
                return;
            }
            if (!objectFound) {
                fromRight = !fromRight;
                cropRect = entryCrop(mode, fromRight);
            }
            bool ended = false;
            const size_t predictFrom = isHuman ? 1 : 3;
            if (trackingArray.size() >= predictFrom) cropRect = predictLocked(t - startTime, ended).crop;
            crop = cropRect;
            if (objectFound && !midSnap) {
                const double centre = crop.x + crop.width / 2;
                const double leftMark = isHuman ? 0.5 : 0.45, rightMark = isHuman ? 0.5 : 0.55;
                if (fromRight ? centre < rightMark : centre > leftMark) {
                    midSnap = true;
                    if (!isHuman || config.snapShot) writeMid(frame);
                }
            }
            const bool canRun = isHuman ? (services.human && services.human->available())
                                        : (services.model && services.model->available());
            if (!canRun) {
                // Nothing to send: the same end test a completion would run.
                if (!isTracking && queueCount == 0) queueFinishLocked();
                return;
            }
            ++queueCount;
        }

        const vision::PixelRect pixels = vision::pixelRectForNormalizedRect(
            {crop.x, crop.y, crop.width, crop.height}, image::Frame::kWidth, image::Frame::kHeight);
        const vision::Detection result = mode == trackingMode::human
                                             ? services.human->detect(*frame, pixels)
                                             : services.model->detect(*frame, pixels);

        std::lock_guard lock(mutex);
        // An answer for an earlier measurement only lets its frame go.
        if (generation != gen) return;
        if (result.failed()) {
            qlog::line(debugLine({"error", result.error}));
        } else if (!result.observations.empty()) {
            const vision::Observation& first = result.observations.front();
            std::optional<float> conf;
            if (mode == trackingMode::human) {
                if (first.confidence > 0.5f) conf = first.confidence;
            } else {
                for (const auto& label : first.labels) {
                    if ((label.identifier == "car" || label.identifier == "truck") && label.confidence > 0.5f) {
                        conf = label.confidence;
                        break;
                    }
                }
            }
            const bool finite = std::isfinite(first.boundingBox.x) && std::isfinite(first.boundingBox.y) &&
                                std::isfinite(first.boundingBox.width) && std::isfinite(first.boundingBox.height);
            if (conf && finite) {
                const auto& b = first.boundingBox;
                addPointLocked(t, {b.x, b.y, b.width, b.height}, crop, *conf);
                qlog::line(debugLine({mode == trackingMode::human ? "human" : "car", num(t),
                                      std::to_string(queueCount - 1)}));
            }
        }
        --queueCount;
        if (!isTracking && queueCount == 0 && !finishQueued) {
            qlog::line(mode == trackingMode::human ? "last human" : "last car");
            queueFinishLocked();
        }
    }
};

LiveTracker::LiveTracker(TrackerServices services, TrackerOutputs outputs) : core_(std::make_shared<Core>()) {
    core_->services = std::move(services);
    core_->outputs = std::move(outputs);
}

LiveTracker::~LiveTracker() { core_->alive->store(false); }

void LiveTracker::configure(const TrackerConfig& config) {
    std::lock_guard lock(core_->mutex);
    core_->config = config;
}

void LiveTracker::setSensitivity(float s) { core_->detectMotion.setSensitivity(s); }

void LiveTracker::setSearchEveryFrame(bool every) { core_->searchEveryFrame = every; }

void LiveTracker::startMeasurement() {
    Core& c = *core_;
    c.detectMotion.restart();
    std::lock_guard lock(c.mutex);
    ++c.generation;
    c.isTracking = true;
    c.objectFound = false;
    c.midSnap = false;
    c.finishQueued = false;
    c.startTime = 0;
    c.detectionTime = 0;
    c.lastReported = 0;
    c.sample = 0;
    c.queueCount = 0;
    c.trackingArray.clear();
    c.hitTimes.clear();
    c.candidates[0].clear();
    c.candidates[1].clear();
    c.lastSearched = -1;
    c.faint[0].clear();
    c.faint[1].clear();
    c.tooSmall = false;
    c.lightFlickers = false;
    c.picture = {};
}

void LiveTracker::stopMeasurement() {
    std::lock_guard lock(core_->mutex);
    core_->isTracking = false;
}

bool LiveTracker::isTracking() const {
    std::lock_guard lock(core_->mutex);
    return core_->isTracking;
}

FinishedTrack LiveTracker::currentTrack() const {
    std::lock_guard lock(core_->mutex);
    return core_->trackLocked();
}

void LiveTracker::frameDropped(double frameTime) {
    if (!isTracking()) return;
    qlog::line(debugLine({"dropped", num(frameTime), num(core_->now())}));
}

void LiveTracker::frame(const image::FramePtr& frame) {
    if (!frame) return;
    Core& c = *core_;
    bool tracking, found;
    trackingMode mode;
    uint64_t gen;
    {
        std::lock_guard lock(c.mutex);
        if (++c.sample % 15 == 0) {
            c.onMain([self = core_] {
                if (self->outputs.adjustExposure) self->outputs.adjustExposure();
            });
        }
        tracking = c.isTracking;
        found = c.objectFound;
        mode = c.config.mode;
        gen = c.generation;
    }
    if (!tracking) {
        if (mode == trackingMode::object) c.previewZones(frame);
        return;
    }
    if (mode == trackingMode::object) {
        c.trackObject(frame);
        return;
    }
    if (!found || !c.services.detectQueue || c.searchEveryFrame) {
        c.detectRequest(frame, gen);
        return;
    }
    {
        std::lock_guard lock(c.mutex);
        if (c.inFlight >= std::max(1, c.services.maxInFlight)) {
            qlog::line(debugLine({"dropped", num(frame->time()), num(c.now()), "busy"}));
            return;
        }
        ++c.inFlight;
    }
    c.services.detectQueue([self = core_, frame, gen] {
        self->detectRequest(frame, gen);
        std::lock_guard lock(self->mutex);
        --self->inFlight;
    });
}

}  // namespace live
