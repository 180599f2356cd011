/*
 * Works out the analysis screen's decisions from the values passed in and keeps no state of its
 * own. A measurement lives in the caller's AnalysisPoints: an in mark fills it first, then the
 * matching out mark is checked against what the in mark stored, so the order matters. Refused out
 * marks return false and leave the out time alone. The remaining functions limit the rectangle,
 * count and find frames, and rank what a settings change calls for.
 */
#include "video/analyze_points.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "video/movie_checks.h"

namespace video {

// Only the centre is held inside the frame, so half the rectangle may hang over an edge: a centre
// at x -50 with width 100 moves to 0, and the left side lies at -50. A centre that is not finite
// goes to the middle, such a side to the minimum.
FrameRect clampTrackRect(FrameRect r, FrameSize frame) {
    const double W = frame.width, H = frame.height;
    // std::clamp needs its low bound no higher than its high one, so the frame must measure at
    // least kMinRectSide each way.
    auto side = [](double v, double most) { return std::isfinite(v) ? std::clamp(v, kMinRectSide, most) : kMinRectSide; };
    auto centre = [](double v, double most) { return std::isfinite(v) ? std::clamp(v, 0.0, most) : most / 2; };
    const double cx = centre(r.centreX(), W), cy = centre(r.centreY(), H);
    const double w = side(r.w, W), h = side(r.h, H);
    return {cx - w / 2, cy - h / 2, w, h};
}

FrameRect startTrackRect(FrameSize frame) {
    const double s = 0.2 * frame.height;
    return {frame.width / 2.0 - s / 2, frame.height / 2.0 - s / 2, s, s};
}

std::optional<int> frameCountFor(double fps, double duration, std::string* why) {
    std::string problem = frameRateProblem(fps);
    if (problem.empty() && !(std::isfinite(duration) && duration > 0)) problem = "The movie has no length.";
    if (problem.empty()) {
        // A part frame at the end is dropped: 29.97 fps over 10 s is 299.7, so 299. The upper
        // bound keeps the cast within int.
        const double frames = std::floor(fps * duration);
        if (frames >= 1 && frames < 1e8) return static_cast<int>(frames);
        problem = "The movie is too short to step through.";
    }
    if (why) *why = problem;
    return std::nullopt;
}

double nearestFrameTime(std::span<const double> frameTimes, double t) {
    const auto after = std::lower_bound(frameTimes.begin(), frameTimes.end(), t);
    if (after == frameTimes.begin()) return frameTimes.empty() ? t : *after;
    // A tie goes to the later frame: with frames at 0 and 0.5, a time of 0.25 gives 0.5.
    if (after == frameTimes.end() || t - *(after - 1) < *after - t) return *(after - 1);
    return *after;
}

void markObjectIn(AnalysisPoints& p, const FrameRect& r, double t) {
    p.hasIn = true;
    p.inTime = t;
    p.bBox = r;
}

bool markObjectStart(AnalysisPoints& p, double t) {
    // Written as a negation so that a NaN time is refused too, like one equal to the in point.
    if (!(t > p.inTime)) return false;
    p.outTime = t;
    p.hasOut = true;
    return true;
}

void markBlobIn(AnalysisPoints& p, const FrameRect& r, double markedT, double previousT) {
    p.hasIn = true;
    p.inTime = previousT;
    p.markedInTime = markedT;
    p.startW = static_cast<int>(r.w);
    p.startX = static_cast<int>(r.centreX());
    p.startY = static_cast<int>(r.centreY());
}

// On a frame 1.5 times kFrameWidth wide this gives 150 pixels.
int minimumTravel(FrameSize frame) { return static_cast<int>(std::lround(100.0 * frame.width / kFrameWidth)); }

bool markBlobOut(AnalysisPoints& p, const FrameRect& r, double t, double fps, bool pointset, FrameSize frame,
                 std::string* why) {
    p.stopX = static_cast<int>(r.centreX());
    p.stopY = static_cast<int>(r.centreY());
    // The first check that fails supplies the reason. Time counts from inTime, the frame before
    // the marked one, so more than 3 whole steps means at least 3 frames past the mark. Travel
    // counts in either direction and must exceed the limit: at 100, going from 300 to 400 is
    // refused and to 401 accepted.
    const int travel = minimumTravel(frame);
    std::string problem;
    if (!pointset)
        problem = "The rectangle was not moved since the in point. Drag it onto the middle of the object on this frame.";
    else if (!(std::trunc(fps * (t - p.inTime)) > 3))
        problem = "This frame is too close to the in point. Go at least 3 frames past it, to the last frame with the "
                  "object in view.";
    else if (!(std::abs(p.startX - p.stopX) > travel))
        problem = "The object has moved only " + std::to_string(std::abs(p.startX - p.stopX)) +
                  " pixels across since the in point; over " + std::to_string(travel) +
                  " are needed. Go to a later frame and drag the rectangle onto the middle of the object.";
    if (!problem.empty()) {
        if (why) *why = problem;
        return false;
    }
    p.outTime = t;
    p.hasOut = true;
    return true;
}

SetupReaction setupReaction(const AppliedSetup& applied, const AppliedSetup& stored, bool objectRunMade) {
    // The strongest reaction is tested first, so a new mode resets the points whatever else
    // changed with it.
    if (stored.trackMode != applied.trackMode) return SetupReaction::resetPoints;
    // A new run computes with every new setting; without one, a confidence changes nothing and the
    // other changes still need their new speed.
    if (stored.confidence != applied.confidence && stored.trackMode == 0 && objectRunMade)
        return SetupReaction::rerunTracker;
    if (stored.distance != applied.distance || stored.currFov != applied.currFov ||
        stored.filmedPerMovieSecond != applied.filmedPerMovieSecond)
        return SetupReaction::recompute;
    return SetupReaction::none;
}

}  // namespace video
