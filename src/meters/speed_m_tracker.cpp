#include "meters/speed_m_tracker.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "kit/regression_kit.h"
#include "meters/snap_imprint.h"

namespace meters {

namespace {
constexpr int kW = GridDetector::kBlockWidth;
constexpr double kWidth = image::Frame::kWidth;
constexpr int kShiftPoints = 3;    // the grid follows a path of at least this many points
constexpr int kRestartPoints = 5;  // a path this long that fits this badly starts over
constexpr double kRestartError = 3;
constexpr int kEvery = 30;         // frames between exposure and label checks
}  // namespace

SpeedMTracker::SpeedMTracker() { configure(0, 0.8f); }

void SpeedMTracker::enable() {
    resetDetect_ = true;
    tracking_ = true;
}

void SpeedMTracker::disable() {
    tracking_ = false;
    // A grid left where the object was compares nothing while idle: no zone flash, no motion warning.
    resetDetect_ = true;
}

void SpeedMTracker::keepExposure() { checkExp_ = true; }

void SpeedMTracker::configure(int direction, float sensitivity) {
    const uint32_t d = uint32_t(std::clamp(direction, 0, 2));
    settings_ = (uint64_t(std::bit_cast<uint32_t>(sensitivity)) << 32) | d;
    // An idle grid moves to the edge the setting names at the next frame; a measurement running
    // keeps its grid.
    if (!tracking_.load()) resetDetect_ = true;
}

std::array<int, GridDetector::kColumns> SpeedMTracker::columns() const {
    std::array<int, GridDetector::kColumns> x{};
    for (int i = 0; i < GridDetector::kColumns; ++i) {
        int at;
        if (gridDirection_ == 1) at = kW * (totstep_ + i);
        else if (gridDirection_ == 2) at = int(kWidth) - kW * (totstep_ + i + 1);
        else at = zoneB_ ? int(kWidth) - kW * (i + 1) : kW * i;
        x[size_t(i)] = at;
    }
    return x;
}

// A place in the picture searched, in pixels from the entry edge, as pixels of the frame from its
// entry edge: a picture between bars starts a bar's width in.
float SpeedMTracker::inFrame(double picturePosition) const {
    if (span_ == kit::PictureSpan{}) return float(picturePosition);
    const double entry = gridDirection_ == 2 ? 1 - span_.right : span_.left;
    return float((entry + picturePosition / kWidth * span_.width()) * kWidth);
}

void SpeedMTracker::reset(FrameReport& report) {
    totstep_ = gridStep_ = frameCount_ = lostCount_ = 0;
    trackPos_ = 0;
    startTime_.reset();
    snapTaken_ = false;
    gridDirection_ = int(settings_.load() & 3);
    report.resetFrame = true;
    if (!tracking_.load()) return;
    track_ = {};
    float value = float(span_.frameX(0.5) * kWidth);
    if (gridDirection_ == 1) {
        zoneB_ = false;
        value = float(span_.left * kWidth);
    } else if (gridDirection_ == 2) {
        zoneB_ = true;
        value = float(span_.right * kWidth);
    }
    report.slider = value;
    report.armedReset = true;
}

void SpeedMTracker::shiftGrid(double t, FrameReport& report) {
    const kit::lineFit fit = kit::linearRegression(track_.times, track_.positions);
    if (!fit.valid()) return;
    const double predicted = fit.c + fit.b * (t - *startTime_);
    const double s = std::trunc(2 * predicted / kW - 2 * totstep_ - 12);
    gridStep_ = std::isfinite(s) ? int(std::clamp(s, 0.0, 5.0)) : 0;
    if (totstep_ + gridStep_ > kMaxSteps) gridStep_ = kMaxSteps - totstep_;
    totstep_ += gridStep_;
    // The reset comes with the next frame; this one goes on.
    if (fit.se / kWidth > kRestartError && track_.times.size() >= size_t(kRestartPoints)) {
        resetDetect_ = true;
        report.dropped = DroppedTrack{true, float(trackPos_ / kWidth), int(track_.times.size())};
    }
}

// The object's leading edge in pixels from the entry edge: found to the pixel between this frame
// and the last inside the furthest changed column and the next (the next may hold the edge with
// too few changed pixels to count), else that column's centre. Whole columns alone would lock the
// positions to 60 pixel steps and bend the slope by up to a column over the path. A change that
// still reaches the last pixel searched (the search's end or the picture's) is cut: its edge may
// lie beyond, as when the object is leaving the picture.
SpeedMTracker::Position SpeedMTracker::position(const image::Frame& frame, int highest) const {
    const int x = columns()[size_t(highest)];
    const float centre = float(kW * (highest + totstep_) + kW / 2);
    if (!last_) return {centre};
    const bool leftward = gridDirection_ == 2;
    const int from = leftward ? x + kW - 1 : x;
    const int toward = leftward ? -1 : 1;
    const int end = std::clamp(from + toward * (2 * kW - 1), 0, int(kWidth) - 1);
    const auto edge = GridDetector::leadingColumn(frame, *last_, from, 2 * kW, toward);
    if (!edge) return {centre};
    return {leftward ? float(kWidth - *edge) : float(*edge + 1), *edge == end};
}

void SpeedMTracker::detect(const image::Frame& frame, double t, int highest, FrameReport& report) {
    if (!startTime_) {
        startTime_ = t;
        if (gridDirection_ == 0) gridDirection_ = zoneB_ ? 2 : 1;  // the zone is fixed and stops alternating
        track_.fromRight = gridDirection_ != 1;
        report.firstDetection = track_.fromRight;
    }
    const Position p = position(frame, highest);
    // At the far edge a cut-off edge would read short of where the object is and bend the line:
    // the points before it end the measurement.
    if (p.cut && p.at > kStopAt * kWidth && track_.times.size() >= size_t(kStopPoints)) {
        finish(report);
        return;
    }
    trackPos_ = p.at;
    track_.times.push_back(t - *startTime_);
    track_.positions.push_back(trackPos_);
    lostCount_ = 0;
    if (track_.times.size() % 2 == 1) report.position = inFrame(trackPos_);
    if (!snapTaken_ && trackPos_ > kSnapAt * kWidth) {
        report.snapshot = true;
        snapTaken_ = true;
    }
    if (trackPos_ > kStopAt * kWidth && track_.times.size() >= size_t(kStopPoints)) finish(report);
}

void SpeedMTracker::finish(FrameReport& report) {
    tracking_ = false;
    resetDetect_ = true;
    track_.exposure = exposure_;
    for (double& p : track_.positions) p = inFrame(p);
    report.finished = std::move(track_);
    track_ = {};
}

FrameReport SpeedMTracker::frame(const image::FramePtr& framePtr) {
    FrameReport report;
    // A frame of another size or row length is not read; one out of order would put a point
    // before the last and bend the line.
    if (!framePtr || !GridDetector::readable(*framePtr) || !std::isfinite(framePtr->time()) ||
        (last_ && framePtr->time() <= last_->time())) {
        report.skipped = true;
        return report;
    }
    const kit::PictureSpan span = kit::pictureSpan(*framePtr);
    if (!(span == span_)) report.picture = span_ = span;
    const image::FramePtr searched = stretch_.stretched(framePtr, span_);
    const image::Frame& frame = *searched;
    const double t = frame.time();
    if (checkExp_.exchange(false)) exposure_ = frame.metadata();
    frameCount_ += 1;
    report.exposureDue = frameCount_ % kEvery == 0;
    const uint64_t settings = settings_.load();
    const float sensitivity = std::bit_cast<float>(uint32_t(settings >> 32));
    if (gridDirection_ == 0) zoneB_ = !zoneB_;
    if (resetDetect_.exchange(false)) reset(report);

    bool tracking = tracking_.load();
    if (tracking && track_.times.size() >= size_t(kShiftPoints)) shiftGrid(t, report);
    const GridDetector::Comparison c = grid_.compare(frame, columns(), gridStep_, zoneB_, sensitivity);
    const bool detection = c.minW < sensitivity && !report.resetFrame;

    if (!tracking) {
        sceneMotion_ = 0.7f * sceneMotion_ + (c.nLeft >= 3 && c.nRight >= 3 ? 0.3f : 0.0f);
        if (const bool warn = sceneMotion_ > 0.5f; warn != warned_) report.motionWarning = warned_ = warn;
        if (detection) report.flashRight = gridDirection_ == 0 ? zoneB_ : gridDirection_ == 2;
        if (frameCount_ % kEvery == 0) report.brightness = labelBrightness(*framePtr);  // above the grid's rows
        tracking = tracking_.load();  // START may have come meanwhile
    }
    if (tracking) {
        if (startTime_) lostCount_ += 1;
        if (detection) detect(frame, t, c.highestChanged, report);
        if (!report.finished && lostCount_ >= kLostFrames) {
            if (trackPos_ > kLostAt * kWidth && track_.times.size() >= size_t(kStopPoints)) {
                finish(report);
            } else {
                resetDetect_ = true;  // starts over at the next frame, waiting for a new object
                report.dropped = DroppedTrack{false, float(trackPos_ / kWidth), int(track_.times.size())};
            }
        }
    }
    grid_.keepAsReference(zoneB_);
    last_ = searched;
    return report;
}

}  // namespace meters

