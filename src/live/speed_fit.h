#pragma once
// From a finished track to a speed: positions against time by least squares (in car mode with a
// refit that drops a slow start, the knee), the slope times the picture width at the object's
// distance, and the result text.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "live/live_set.h"
#include "live/track_types.h"

namespace live {

struct ResultsPoint {
    double time = 0;  // seconds since the first hit
    double pos = 0;   // frame widths from the entry edge (mirrored for objects from the right)
};

struct Regression {
    double slope = 0;   // frame widths per second
    double yCross = 0;  // position at time 0
    double error = 0;   // residual variance, squared frame widths
};

struct Knee {
    int index = 0;
    double distance = 0;
};

// The point of first .. last - 1 farthest from the line through points first, first + 1,
// last - 1 and last; (0, 0) for fewer than 4 points, first = last, or no point off the line.
Knee findKnee(const std::vector<ResultsPoint>& points, int first, int last);

// Least squares over points from .. to - 1.
Regression fitRange(const std::vector<ResultsPoint>& points, int from, int to);

// Fraction digits of a speed: 0 from 100, 1 from 10, 2 from 1, else 3.
int speedDecimals(double speed);

// The number formatter of the screens: `decimals` fraction digits in the user's locale.
using NumberFormatter = std::function<std::string(int decimals, double value)>;

// What a finish is measured with besides the track: the session's settings and camera.
struct FinishContext {
    double distance = 0;   // metres
    double distanceR = 0;  // metres for objects from the right; 0 = use distance
    double camFov = 1.4;   // frame width seen per metre of distance
    bool newDevice = false;
    LiveSet setUp;
    double frameRate = 0;  // the rate the camera was granted; 0 = the rate the settings ask for
};

struct SpeedInput : FinishContext {
    const FinishedTrack* track = nullptr;
};

// Why a fit gives no speed to show.
enum class Refusal {
    none,
    noSpeed,    // 0 or below: the object went the wrong way
    scattered,  // the points do not line up as one object crossing at one speed
    tooFewPoints,
    tooFast,    // in line, but too few frames saw it for the detector's columns to pin its speed down
    tooSmall,   // something crossed that the detector saw too faintly to follow
    flicker,    // under a flickering light, the points do not make a crossing
    tooShort,   // over too few of the detector's columns (a narrow picture) to pin its speed down
};

// The refusal in words, for a log line and (capitalised) for the screen; empty for none.
std::string refusalReason(Refusal refusal);

// Car and human mode: a speed whose standard error is more than this part of itself is not shown.
inline constexpr double kMaxSpeedUncertainty = 0.015;
// Object mode judges a track by what the motion detector's 32 columns can show. Following one
// object, its points lie about their line within a column (its leading edge is found a column
// early or late as it crosses each column's blocks); points more than kMaxObjectScatter off it on
// average were not all that object, however many there are. A track that bends (its two halves
// at speeds apart by more than their scatter allows and more than kMaxBend) followed something
// else for part of the way. A few points in line are a measurement when they pin the speed down
// to kMaxObjectUncertainty; a crossing that spans the picture in fewer than kFewPoints frames and
// does not is too fast for the frame rate. Points on the detector's columns are rounded to them,
// and however well a few of them line up, the track's two ends may each be half a column out: a
// track of fewer than kFewPoints points whose ends' rounding (a column over the square root of 6,
// over the columns it spans) is more than kMaxEndRounding of its length (half as much again for
// points in exact line) is too fast for the frame rate when it crossed much of the picture, else
// too short for the detector to measure.
inline constexpr double kColumn = 1.0 / 32;
inline constexpr double kMaxObjectScatter = kColumn;
inline constexpr double kMaxBend = 0.03;
inline constexpr double kMaxObjectUncertainty = 0.02;
inline constexpr int kFewPoints = 12;
inline constexpr double kMaxEndRounding = 0.02;
// Object mode: a track crossing this part of a column a frame or more, whose points are on the
// detector's columns, steps on by the floor or the ceiling of its columns a frame. A step outside
// them shows the detector finding this object's edge a column off, so the track's ends may be a
// whole column out, not the half a column of rounding: 3 to 5 % of the 20 to 30 columns such a
// track spans in its 10 to 30 points. Its points do not line up, unless the edges placed inside
// its columns do (kEdgesInLine). A slower track has several points a column, and its edge wavering
// between neighbouring columns is averaged out.
inline constexpr double kJumpSpeed = 0.75;
// Object mode: a track crossing this part of a column a frame or more is measured from where inside
// its columns the detector placed the object's edge (`edgePosition`). Each column is then crossed in
// a few frames, before the detector's slowly following picture of the scene has taken in much of
// the object; a slower object sits in a column long enough for its change there to fade, and its
// many points a column average the columns' rounding out anyway.
inline constexpr double kFineSpeed = 1.0 / 3;
// Object mode: edges placed inside their columns that lie about their line within kEdgesInLine (as
// a steady crossing's do, one edge placed a third of a column off among them) show where the object
// was. Such a track is judged by its edges where its columns would mislead: a column found early or
// late, its halves' speeds, and (fewer than kFewPoints of them) its ends, each out by kEdgePlacing
// instead of by the columns' rounding: the line through 9 to 11 such edges is out at its ends by
// about two thirds of their scatter.
inline constexpr double kEdgesInLine = 3 * kColumn / 16;
inline constexpr double kEdgePlacing = kColumn / 8;
// Object mode: a point at either end of the track more than this off the line of its middle is
// where the detector had not yet found the object's edge, or had lost it; the fit leaves it out.
inline constexpr double kEndOffLine = kColumn;

struct SpeedResult {
    Refusal refusal = Refusal::none;
    double uncertainty = 0;  // standard error of the slope over the slope
    std::vector<ResultsPoint> resultsArray;
    Regression regression;
    int iKnee = 0;     // the first point of the fit
    int iEnd = 0;      // one past its last: points after it are no part of the track
    double speed = 0;  // in the display unit
    int decimals = 0;
    std::string speedText;
    std::string trackingText;
    std::string resultsText;
};

// The distance in metres the track's speed is measured at: the right distance for an object
// from the right when there is one, else the distance.
double trackDistance(const SpeedInput& input);

// Why a track of fewer than 5 points gives no speed: too fast when its points already moved on over
// a third of the picture, else too few points.
Refusal shortTrackRefusal(const FinishedTrack& track);

// None when the track cannot give a speed: fewer than 5 points, a fit that is not finite, or no
// usable distance for its direction. A fit that gives no speed worth showing comes with its
// refusal.
std::optional<SpeedResult> computeSpeed(const SpeedInput& input, const NumberFormatter& formatNumber);

}  // namespace live
