#include "live/speed_fit.h"

#include <algorithm>
#include <cmath>

#include "kit/line_fit.h"
#include "kit/distance_range.h"

namespace live {

namespace {

Regression regressionOf(const kit::LineSums& sums) {
    const kit::Line line = sums.fit();
    return {line.b, line.c, line.se};
}

bool finite(const Regression& r) {
    return std::isfinite(r.slope) && std::isfinite(r.yCross) && std::isfinite(r.error);
}

// The slope's standard error over the slope, for the points from .. to - 1 and their fit.
double slopeUncertainty(const std::vector<ResultsPoint>& points, int from, int to, const Regression& fit) {
    double mean = 0;
    for (int i = from; i < to; ++i) mean += points[i].time;
    mean /= to - from;
    double spread = 0;
    for (int i = from; i < to; ++i) spread += (points[i].time - mean) * (points[i].time - mean);
    return std::sqrt(std::max(0.0, fit.error) / spread) / std::abs(fit.slope);
}

double offLine(const ResultsPoint& p, const Regression& fit) { return std::abs(p.pos - fit.yCross - fit.slope * p.time); }

// Object mode: whether the track's two halves move at speeds further apart than their own scatter
// explains and than kMaxBend of the whole track's speed.
bool bends(const std::vector<ResultsPoint>& points, int from, int to, const Regression& whole) {
    if (to - from < 10) return false;
    const int mid = from + (to - from) / 2;
    const Regression a = fitRange(points, from, mid), b = fitRange(points, mid, to);
    if (!finite(a) || !finite(b)) return true;
    const double ua = slopeUncertainty(points, from, mid, a) * std::abs(a.slope);
    const double ub = slopeUncertainty(points, mid, to, b) * std::abs(b.slope);
    const double apart = std::abs(a.slope - b.slope);
    return apart > 3 * std::hypot(ua, ub) && apart > kMaxBend * std::abs(whole.slope);
}

// The shortest time from one point to the next of from .. to - 1: the camera's frame interval.
double frameInterval(const std::vector<ResultsPoint>& points, int from, int to) {
    double frame = points[from + 1].time - points[from].time;
    for (int i = from + 1; i + 1 < to; ++i) frame = std::min(frame, points[i + 1].time - points[i].time);
    return frame;
}

// Object mode, points on the detector's columns: whether a step from one frame to the next is not
// the floor or the ceiling of the track's columns a frame, i.e. an edge found a column early or late
// (see kJumpSpeed). Steps over a frame without a hit are not judged.
bool jumpsAColumn(const std::vector<ResultsPoint>& points, int from, int to, double slope) {
    if (to - from < 3) return false;
    const double frame = frameInterval(points, from, to);
    const double perFrame = slope * frame / kColumn;
    if (!(frame > 0) || !(perFrame >= kJumpSpeed)) return false;
    for (int i = from; i + 1 < to; ++i) {
        if (points[i + 1].time - points[i].time > 1.5 * frame) continue;  // a frame without a hit between
        const double step = std::round((points[i + 1].pos - points[i].pos) / kColumn);
        if (step < std::floor(perFrame) || step > std::ceil(perFrame)) return true;
    }
    return false;
}

// Object mode: leaves out the points at either end that lie off the line of the track's middle
// half (the track began before the detector held the object's edge, or went on after it lost it),
// a third of the track at most from each end, the points in line among them too, when they lie
// off it to one side on average. A short track's middle is too short to judge its
// ends by. Narrows [from, to).
void trimEnds(const std::vector<ResultsPoint>& points, int& from, int& to) {
    const int n = to - from;
    if (n < 12) return;
    const Regression middle = fitRange(points, from + n / 4, to - n / 4);
    if (!finite(middle)) return;
    // The track is trusted from its last point off the line in its first third, up to its first
    // point off the line in its last third, when the points left out lie off it to one side on
    // average: an edge found a column early or late by turns, all along, is no end to leave out.
    const auto oneSided = [&](int a, int b) {
        double sum = 0;
        for (int i = a; i < b; ++i) sum += points[i].pos - middle.yCross - middle.slope * points[i].time;
        return std::abs(sum / (b - a)) > kEndOffLine / 2;
    };
    const int front = from + n / 3, back = to - n / 3;
    for (int i = front - 1; i >= from; --i)
        if (offLine(points[i], middle) > kEndOffLine) {
            if (oneSided(from, i + 1)) from = i + 1;
            break;
        }
    for (int i = back; i < to; ++i)
        if (offLine(points[i], middle) > kEndOffLine) {
            if (oneSided(i, to)) to = i;
            break;
        }
}

// The fit's positions and line from the picture's widths to the frame's.
void inFrameWidths(SpeedResult& r, const FinishedTrack& track) {
    const kit::PictureSpan& picture = track.picture;
    if (picture == kit::PictureSpan{}) return;
    // From the entry edge: an object from the right is measured from the picture's right edge.
    const double entry = track.fromRight ? 1 - picture.right : picture.left, scale = picture.width();
    for (ResultsPoint& p : r.resultsArray) p.pos = entry + p.pos * scale;
    r.regression = {r.regression.slope * scale, entry + r.regression.yCross * scale,
                    r.regression.error * scale * scale};
}
}  // namespace

Knee findKnee(const std::vector<ResultsPoint>& points, int first, int last) {
    const int size = static_cast<int>(points.size());
    if (size < 4 || first == last || first < 0 || last >= size || first > last) return {};
    kit::LineSums ends;
    for (int i : {first, first + 1, last - 1, last}) ends.add(points[i].time, points[i].pos);
    const kit::Line line = ends.fit();
    const double m = line.b, q = line.c;
    Knee best;
    for (int i = first; i < last; ++i) {
        const double d = std::abs(q + m * points[i].time - points[i].pos) / std::sqrt(m * m + 1);
        if (d > best.distance) best = {i, d};  // NaN never wins
    }
    return best;
}

Regression fitRange(const std::vector<ResultsPoint>& points, int from, int to) {
    kit::LineSums sums;
    for (int i = from; i < to; ++i) sums.add(points[i].time, points[i].pos);
    return regressionOf(sums);
}

int speedDecimals(double speed) {
    if (speed >= 100) return 0;
    if (speed >= 10) return 1;
    if (speed >= 1) return 2;
    return 3;
}

std::string refusalReason(Refusal refusal) {
    switch (refusal) {
        case Refusal::none: return {};
        case Refusal::noSpeed: return "the object moved the wrong way";
        case Refusal::scattered: return "the tracked points do not line up";
        case Refusal::tooFewPoints: return "not enough tracked points";
        case Refusal::tooFast: return "too fast for the frame rate";
        case Refusal::tooSmall: return "object too small for the detector";
        case Refusal::flicker: return "the light flickers";
        case Refusal::tooShort: return "too short a crossing for the detector";
    }
    return {};
}

Refusal shortTrackRefusal(const FinishedTrack& track) {
    if (track.tooSmall) return Refusal::tooSmall;
    if (track.points.size() < 2) return track.lightFlickers ? Refusal::flicker : Refusal::tooFewPoints;
    const double movedOn = framePosition(track.points.back()) - framePosition(track.points.front());
    if ((track.fromRight ? -movedOn : movedOn) > 1.0 / 3) return Refusal::tooFast;
    return track.lightFlickers ? Refusal::flicker : Refusal::tooFewPoints;
}

double trackDistance(const SpeedInput& in) {
    return in.track->fromRight && in.distanceR > 0 ? in.distanceR : in.distance;
}

std::optional<SpeedResult> computeSpeed(const SpeedInput& in, const NumberFormatter& formatNumber) {
    const FinishedTrack& track = *in.track;
    const int n = static_cast<int>(track.points.size());
    if (n < 5) return std::nullopt;

    SpeedResult r;
    double confSum = 0;
    kit::LineSums sums;
    r.resultsArray.reserve(n);
    for (const TrackPoint& p : track.points) {
        double pos = framePosition(p);
        if (track.fromRight) pos = 1 - pos;
        r.resultsArray.push_back({p.time, pos});
        sums.add(p.time, pos);
        confSum += p.conf;
    }
    r.regression = regressionOf(sums);
    if (!finite(r.regression)) return std::nullopt;
    int end = n;
    const bool object = track.mode == trackingMode::object;
    if (object) {
        int from = 0;
        trimEnds(r.resultsArray, from, end);
        if (from > 0 || end < n) {
            // The points after the end are no part of the track; the fit starts at the first kept one.
            r.resultsArray.resize(end);
            r.iKnee = from;
            r.regression = fitRange(r.resultsArray, from, end);
        }
    }

    // Object mode judges the track by its points on the detector's columns, which is what its rules
    // know the rounding of. A track fast enough (kFineSpeed) is measured from where inside those
    // columns the object's edge lay: its few points a frame apart are each up to half a column out,
    // and their ends' rounding would otherwise be the speed's error.
    const std::vector<ResultsPoint> columnPoints = r.resultsArray;
    const Regression columnFit = r.regression;
    bool placed = false;  // measured from the edges placed inside the columns
    if (object && end - r.iKnee >= 3 &&
        columnFit.slope * frameInterval(columnPoints, r.iKnee, end) / kColumn >= kFineSpeed) {
        for (int i = 0; i < end; ++i) {
            const double pos = edgePosition(track.points[i]);
            r.resultsArray[i].pos = track.fromRight ? 1 - pos : pos;
        }
        const Regression fine = fitRange(r.resultsArray, r.iKnee, end);
        placed = finite(fine);
        if (placed) r.regression = fine;
    }

    if (track.mode == trackingMode::car && n > 8) {
        const Knee k = findKnee(r.resultsArray, 1, n / 2);
        if (k.index >= 1 && k.distance > 0.02 && k.index < 2 * n / 5) {
            const Regression refit = fitRange(r.resultsArray, k.index, n);
            if (finite(refit) && refit.error < r.regression.error) {
                r.iKnee = k.index;
                r.regression = refit;
            }
        }
    }

    const double distance = trackDistance(in);
    if (!kit::isUsableDistance(distance)) return std::nullopt;  // a speed from no distance is a made-up one
    // The track's widths are the picture's; the camera's view is given over the frame's width.
    r.speed = distance * in.camFov * in.setUp.unitCorr * r.regression.slope * track.picture.width();
    if (!std::isfinite(r.speed)) return std::nullopt;
    r.iEnd = end;
    if (!(r.speed > 0)) {
        r.refusal = Refusal::noSpeed;
    } else if (object) {
        r.uncertainty = slopeUncertainty(columnPoints, r.iKnee, end, columnFit);
        // Edges placed inside the columns that lie on their line within kEdgesInLine are where the
        // object was: a column found early or late, and the columns' rounding at the track's ends,
        // no longer stand for its measurement's error.
        const bool edgesInLine = placed && std::sqrt(std::max(0.0, r.regression.error)) <= kEdgesInLine;
        const double span = columnPoints[end - 1].pos - columnPoints[r.iKnee].pos;
        const bool rounded = std::all_of(columnPoints.begin(), columnPoints.end(), [](const ResultsPoint& p) {
            const double column = p.pos / kColumn - 0.5;
            return std::abs(column - std::round(column)) < 1e-6;
        });
        // Many points over a short span pin the speed down by the frames in which they step on a
        // column; a few cannot. A few in exact line show a steady crossing, and are allowed half as
        // much again.
        const bool few = end - r.iKnee < kFewPoints;
        const bool inLine = columnFit.error <= 1e-12;
        const double ends = !rounded || !few ? 0
                            : edgesInLine    ? 2 * kEdgePlacing / std::abs(span)
                                             : kColumn / std::sqrt(6.0) / std::abs(span) / (inLine ? 1.5 : 1);
        if (!(columnFit.error <= kMaxObjectScatter * kMaxObjectScatter) ||
            (edgesInLine ? bends(r.resultsArray, r.iKnee, end, r.regression)
                         : bends(columnPoints, r.iKnee, end, columnFit)) ||
            (rounded && !edgesInLine && jumpsAColumn(columnPoints, r.iKnee, end, columnFit.slope)))
            r.refusal = Refusal::scattered;
        else if (!(ends <= kMaxEndRounding))
            r.refusal = span > 0.5 ? Refusal::tooFast : Refusal::tooShort;
        else if (!(r.uncertainty <= kMaxObjectUncertainty))
            r.refusal = few && span > 0.5 ? Refusal::tooFast : Refusal::scattered;
    } else {
        r.uncertainty = slopeUncertainty(r.resultsArray, r.iKnee, end, r.regression);
        if (!(r.uncertainty <= kMaxSpeedUncertainty)) r.refusal = Refusal::scattered;
    }
    // Under a flickering light, points that make no crossing are what the light did.
    if (track.lightFlickers && (r.refusal == Refusal::scattered || r.refusal == Refusal::noSpeed))
        r.refusal = Refusal::flicker;
    // Judged on the picture's widths, shown on the frame's like every other track.
    inFrameWidths(r, track);
    r.decimals = speedDecimals(r.speed);
    r.speedText = formatNumber(r.decimals, r.speed);

    const double t1 = track.points[end - 1].time;
    const double t0 = r.iKnee > 0 && r.iKnee < end ? track.points[r.iKnee].time : track.points.front().time;
    // Rounding can leave a perfect fit a hair below zero; a variance never is.
    r.trackingText = formatNumber(1, std::max(0.0, r.regression.error * 1000));
    if (confSum / n > 0) r.trackingText += " / " + formatNumber(2, confSum / n);

    const int asked = object && in.setUp.flicker == 1 ? 25 : (in.newDevice || object ? 30 : 15);
    const long nominal = in.frameRate > 0 ? std::lround(in.frameRate) : asked;
    const int used = end - r.iKnee;
    // The rate the points came at: the intervals between them over their time span.
    const double rate = t1 > t0 ? (used - 1) / (t1 - t0) : 0;
    r.resultsText = "Speed \t" + r.speedText + " " + in.setUp.speedUnit + "\nTime \t" + formatNumber(3, t1 - t0) +
                    " s" + "\nPoints \t" + std::to_string(used) + "\nTracking \t" + r.trackingText +
                    "\nFrame rate \t" + formatNumber(1, rate) + "/" + std::to_string(nominal) + " fps";
    return r;
}

}  // namespace live
