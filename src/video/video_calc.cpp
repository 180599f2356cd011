/*
 * Turns a tracked object's positions, or two marked points, into a speed in the chosen unit, with
 * the wording and drawing to show for it. A tracker run enters through startCalc, which passes its
 * entries to calcResult and draws the track only when a speed was accepted; two points go through
 * simpleCalc instead. Both calculations work in pixels per second of filming and convert with the
 * unit's factor and distCorr at the end. A failed check is returned as a refusal, which
 * refusalReason puts into words. Nothing is kept between calls.
 */
#include "video/video_calc.h"

#include <cmath>

#include "kit/number_texts.h"
#include "kit/dist_dict.h"
#include "video/track_checks.h"
#include "video/track_fit.h"

namespace video {
namespace {

bool finite(std::initializer_list<double> values) {
    for (double v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

// The slope of the fitted parabola at x as an angle in degrees, with the sign turned: a = 0 and b
// = 1 give -45.
double angleAt(const kit::curveFit& path, double x) { return -std::atan(path.b + 2 * path.a * x) * 180 / M_PI; }

}  // namespace

// An index outside the table, such as -1 from a stored setting, falls back to the first unit, so
// callers need no check of their own.
const SpeedUnit& speedUnit(int speedIndex) {
    return kSpeedUnits[speedIndex >= 0 && speedIndex < static_cast<int>(kSpeedUnits.size()) ? speedIndex : 0];
}

std::string refusalReason(Refusal refusal) {
    switch (refusal) {
        case Refusal::none:
            return {};
        case Refusal::tooFewEntries:
            return "The object was found in fewer than 4 frames.";
        case Refusal::noSpeed:
            return "The object does not move on along its track.";
        case Refusal::scattered:
            return "The speeds along the track differ too much from each other.";
        case Refusal::notFinite:
            return "The track gives no usable numbers.";
        case Refusal::backwards:
            return "The tracked positions go backwards: the tracker lost the object.";
        case Refusal::notInLine:
            return "The tracked positions do not lie on one smooth path, so the speed would not be accurate.";
    }
    // Reached only by a value outside the enumeration; the switch has no default, so compilers can
    // warn when a new refusal lacks its text.
    return {};
}

// Fills only what is stored. The picture size and filmedPerMovieSecond keep their defaults here,
// and the caller has to set them before calculating. A record without a distance gives 0, which
// the calculations report as noDistance.
CalcSettings calcSettingsFrom(const store::UserDefaults& defaults) {
    CalcSettings out;
    if (const auto d = kit::readDistDictLeading(defaults.object(kit::kDistDictKey))) {
        out.distance = static_cast<float>(d->distance.value_or(0));
        out.unit = static_cast<float>(d->metresPerUnit);
    }
    out.currFov = defaults.floatValue(kCurrFovKey);
    out.speedIndex = readSetSpeedV(defaults.object(kSetSpeedVKey)).speedIndex;
    return out;
}

// Works on its own copy, so the caller's track keeps the movie's times. With a factor of 0.125, an
// entry at 2 s of the movie moves to 0.25 s of the filming.
BlobArray filmedTrack(BlobArray entries, double filmedPerMovieSecond) {
    if (filmedPerMovieSecond != 1)
        for (blobDict& e : entries) e.time *= filmedPerMovieSecond;
    return entries;
}

CalcOutcome calcResult(const BlobArray& track, std::optional<bool> fromR, const CalcSettings& settings) {
    CalcOutcome out;
    out.noDistance = settings.distance == 0;
    const BlobArray all = filmedTrack(track, settings.filmedPerMovieSecond);
    // The windows run over the frames with an object; the nothing-found entries hold no position.
    BlobArray v;
    for (const blobDict& e : all)
        if (e.found()) v.push_back(e);
    const size_t n = v.size();
    if (n < 4) {
        out.refusal = Refusal::tooFewEntries;
        return out;
    }
    out.distCorr = distCorrFor(settings.distance, settings.unit, settings.currFov, settings.frame.width);
    const SpeedUnit& unit = speedUnit(settings.speedIndex);
    out.speedUnit = unit.text;
    // Taken from all entries, including those without an object: if the last sighting is at 0.4 s
    // and the last entry at 0.6 s, T is 0.6 and the speed is read at 0.3 s.
    const double T = all.back().time;

    // The window widens with the track, so position jitter weighs less in long ones: 4 to 49
    // entries compare neighbours, 100 compare entries 3 apart. With n at least 4, h stays below n
    // and there are at least three speeds.
    const size_t h = n / 50 + 1;
    std::vector<double> mids, speeds;
    float sum = 0;
    for (size_t i = 0; i + h < n; ++i) {
        const blobDict& P = v[i];
        const blobDict& Q = v[i + h];
        const double speed = std::hypot(Q.xm - P.xm, Q.ym - P.ym) / (Q.time - P.time);
        // Two entries with the same time divide by zero and end here as infinity or NaN, before
        // they can spoil the sum and the regression.
        if (!finite({speed})) {
            out.refusal = Refusal::notFinite;
            return out;
        }
        speeds.push_back(speed);
        mids.push_back((P.time + Q.time) / 2);
        sum += static_cast<float>(speed);
    }
    const kit::lineFit line = kit::linearRegression(mids, speeds);
    if (!line.valid()) {
        out.refusal = Refusal::notFinite;
        return out;
    }
    const double b = line.b, c = line.c;
    // The fitted line's value at T / 2, not the plain average of the speeds.
    const double midSpeed = T * b * 0.5 + c;
    if (!finite({midSpeed})) {
        out.refusal = Refusal::notFinite;
        return out;
    }
    if (!(midSpeed > 0)) {
        out.refusal = Refusal::noSpeed;
        return out;
    }
    // n - h is the number of windows. The mean is a cross-check on the line: a fitted 115 against
    // a mean of 100 passes, 125 is refused as scattered.
    const float mean = sum / static_cast<float>(n - h);
    const double ratio = midSpeed / mean;
    if (!finite({ratio})) {
        out.refusal = Refusal::notFinite;
        return out;
    }
    if (ratio < 0.8 || ratio > 1.2) {
        out.refusal = Refusal::scattered;
        return out;
    }
    // A speed is shown only when the track holds it within a small part of itself.
    switch (trackProblem(v)) {
        case TrackProblem::none:
            break;
        case TrackProblem::backwards:
            out.refusal = Refusal::backwards;
            return out;
        case TrackProblem::notInLine:
            out.refusal = Refusal::notInLine;
            return out;
    }
    out.speed = static_cast<float>(midSpeed * static_cast<double>(unit.factor * out.distCorr));

    float confSum = 0;
    for (const blobDict& e : v) confSum += e.conf;
    const float conf = confSum / static_cast<float>(n);

    // The entry edge: the blob tracker knows the direction; otherwise the track tells it.
    const bool rightToLeft = fromR ? *fromR : v.back().xm < v.front().xm;
    const kit::curveFit path = curveRegression(v);
    const double width = settings.frame.width;
    // alpha0 belongs to the edge where the object enters and alpha1 to the opposite one. At a
    // width of 1920, right to left reads alpha0 at x = 1920 and alpha1 at 0.
    const double xIn = rightToLeft ? width : 0;
    const double alpha0 = angleAt(path, xIn), alpha1 = angleAt(path, width - xIn);
    if (!finite({static_cast<double>(out.speed), alpha0, alpha1, b / midSpeed})) {
        out.refusal = Refusal::notFinite;
        return out;
    }

    // The slope, level and midSpeed stay in pixels; acc uses distCorr without the unit's factor,
    // so choosing another speed unit does not change it.
    out.resultDict = {.speed = out.speed,
                      .midSpeed = midSpeed,
                      .speedUnit = unit.text,
                      .distCorr = out.distCorr,
                      .acc = static_cast<float>(b * out.distCorr / 9.81),
                      .speedChange = static_cast<float>(b / midSpeed),
                      .confidence = conf,
                      .lastTime = T,
                      .alpha0 = alpha0,
                      .alpha1 = alpha1,
                      .regErr = path.err,
                      .speedSlope = b,
                      .speedLevel = c};
    return out;
}

SimpleOutcome simpleCalc(const SimpleInput& points, const CalcSettings& settings) {
    SimpleOutcome out;
    out.noDistance = settings.distance == 0;
    out.distCorr = distCorrFor(settings.distance, settings.unit, settings.currFov, settings.frame.width);
    const SpeedUnit& unit = speedUnit(settings.speedIndex);
    out.speedUnit = unit.text;
    const double pixels = std::hypot(static_cast<double>(points.startX) - points.stopX, static_cast<double>(points.startY) - points.stopY);
    const double seconds = (points.outTime - points.inTime) * settings.filmedPerMovieSecond;
    const double speed = pixels / seconds * static_cast<double>(unit.factor * out.distCorr);
    // Checked after the division, which in floating point yields infinity or NaN rather than
    // trapping. Equal or reversed in and out times are refused; two points at the same place are
    // not, and give speed 0.
    if (!(seconds > 0) || !finite({speed})) {
        out.refusal = Refusal::notFinite;
        return out;
    }
    out.speed = static_cast<float>(speed);
    // The sum is widened to 64 bits so that large coordinates cannot overflow; the half drops its
    // fraction, 101 and 200 giving 150.
    out.midPos = midPosIntegers(static_cast<int>((int64_t{points.startX} + points.stopX) / 2),
                                static_cast<int>((int64_t{points.startY} + points.stopY) / 2));
    return out;
}

SpeedText formatSpeed(float x) {
    SpeedText out;
    out.decimals = x < 10 ? 2 : static_cast<double>(x) <= 99.9 ? 1 : 0;
    out.text = kit::deciMal(x, out.decimals);
    // The tail covers the decimals and their separator: 7.25 has two decimals and a tail of 3, 123
    // has none.
    out.smallTail = out.decimals > 0 ? out.decimals + 1 : 0;
    return out;
}

TrackDrawing drawBall(const BlobArray& entries, bool withPath) {
    TrackDrawing out;
    if (entries.empty()) return out;
    if (withPath) {
        const kit::curveFit fx = finalRegression(false, entries);
        const kit::curveFit fy = finalRegression(true, entries);
        const float T = static_cast<float>(entries.back().time);
        auto at = [&](double t) { return PointF{fx.c + fx.b * t + fx.a * t * t, fy.c + fy.b * t + fy.a * t * t}; };
        // T must be finite because an infinite one would keep the loop below from ending.
        if (fx.valid() && fy.valid() && std::isfinite(T)) {
            out.path.push_back({fx.c, fy.c});
            // The time steps in single precision, as the drawing has always done.
            for (float t = 0; t <= T; t += 0.01f) out.path.push_back(at(t));
            // The 0.01 steps seldom land on T, so the end is added to carry the path up to the
            // last entry.
            out.path.push_back(at(T));
        }
    }
    for (const blobDict& e : entries)
        if (e.found()) out.dots.push_back({e.xm, e.ym});
    return out;
}

StartCalcOutcome startCalc(const TrackResult& run, int trackMode, const CalcSettings& settings) {
    StartCalcOutcome out;
    // A failed run is not calculated at all; the refusal set here keeps the outcome from counting
    // as accepted, and the alert carries the run's own error.
    if (run.end == TrackResult::End::failed) {
        out.calc.refusal = Refusal::tooFewEntries;
        out.alerts.push_back({kTrackingFailedHead, run.error, false});
        return out;
    }
    // Only mode 1 passes the run's direction on; in other modes calcResult derives it from the
    // first and last positions.
    out.calc = calcResult(run.blobArray, trackMode == 1 ? std::optional<bool>(run.fromR) : std::nullopt, settings);
    if (out.calc.noDistance)
        out.alerts.push_back({kNoDistanceHead, kNoDistanceMessage, false});
    // The missing-distance alert may already be in the list, so one run can raise both, that one
    // first.
    if (!out.calc.accepted()) {
        out.alerts.push_back({kTrackingFailedHead, refusalReason(out.calc.refusal) + " " + kTrackingFailedMessage, true});
        return out;
    }
    out.showResult = true;
    out.drawing = drawBall(run.blobArray, trackMode == 1);
    return out;
}

}  // namespace video
