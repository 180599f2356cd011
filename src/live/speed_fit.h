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
};

// A speed whose standard error is more than this part of itself is not shown.
inline constexpr double kMaxSpeedUncertainty = 0.015;

struct SpeedResult {
    Refusal refusal = Refusal::none;
    double uncertainty = 0;  // standard error of the slope over the slope
    std::vector<ResultsPoint> resultsArray;
    Regression regression;
    int iKnee = 0;
    double speed = 0;  // in the display unit
    int decimals = 0;
    std::string speedText;
    std::string trackingText;
    std::string resultsText;
};

// The distance in metres the track's speed is measured at: the right distance for an object
// from the right when there is one, else the distance.
double trackDistance(const SpeedInput& input);

// None when the track cannot give a speed: fewer than 5 points, a fit that is not finite, or no
// usable distance for its direction. A fit that gives no speed worth showing comes with its
// refusal.
std::optional<SpeedResult> computeSpeed(const SpeedInput& input, const NumberFormatter& formatNumber);

}  // namespace live
