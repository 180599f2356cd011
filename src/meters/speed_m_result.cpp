/*
 * Turns one measurement's track into a speed: it drops far-off points, fits a line of position
 * over time and scales the slope from pixels per second to the chosen unit. calcResult() works on
 * its own copy of the track and checks the points first, then the fit, then the distance, so a
 * poor fit is refused before the user is asked for a distance. A refusal carries its reason with
 * valid left false, and the texts are built once all checks have passed.
 */
#include "meters/speed_m_result.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "kit/number_texts.h"
#include "kit/regression_kit.h"

namespace meters {

namespace {

std::string line(const char* caption, const std::string& value) { return std::string(caption) + " \t" + value; }

std::string printed(const char* format, double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, value);
    return buf;
}

SpeedMResult refused(std::string why) {
    SpeedMResult r;
    r.refusal = std::move(why);
    return r;
}

}  // namespace

int speedDecimals(double speed) {
    if (speed >= 100) return 0;
    if (speed >= 10) return 1;
    if (speed >= 1) return 2;
    return 3;
}

// The line is fitted again after each removal, because one far point pulls it away from the
// others. k comes from the starting count: 9 points allow 1 removal, 25 allow 25 / 5 - 1 = 4. Both
// arrays lose the same index, so times and positions stay paired.
void removeOutliers(SpeedMTrack& track) {
    const size_t n = track.times.size();
    if (n != track.positions.size()) return;
    const size_t k = n < 10 ? 1 : n / 5 - 1;
    for (size_t i = 0; i < k; ++i) {
        const kit::lineFit fit = kit::linearRegression(track.times, track.positions);
        if (!fit.valid() || !(fit.errmax > kOutlierPixels)) return;
        const size_t at = size_t(fit.imax);
        if (at >= track.times.size()) return;
        track.times.erase(track.times.begin() + ptrdiff_t(at));
        track.positions.erase(track.positions.begin() + ptrdiff_t(at));
    }
}

SpeedMResult calcResult(const SpeedMInputs& in) {
    SpeedMTrack track = in.track;
    if (track.times.size() != track.positions.size()) return refused("the track's times and positions differ in count");
    // A recomputation skips this: k would start afresh from the reduced count, and a second pass
    // could take further points away.
    if (in.removeOutliers) removeOutliers(track);
    const int points = int(track.times.size());
    if (points < kFitPoints) return refused("too few points (" + std::to_string(points) + ")");
    const kit::lineFit fit = kit::linearRegression(track.times, track.positions);
    if (!fit.valid() || !std::isfinite(fit.b) || !std::isfinite(fit.se)) return refused("the points give no line");
    const double fitError = std::max(0.0, fit.se / kRecWidth);  // rounding can leave a perfect fit just below 0
    if (fitError > kPoorFit) return refused("a poor fit (error " + printed("%.1f", fitError) + ")");

    const double d = track.fromRight && in.distanceR > 0 ? in.distanceR : in.distance;
    const double u = in.metresPerUnit;
    const double factor = in.set.unitFactor();
    if (!(in.fov > 0) || !(in.zoom > 0) || !std::isfinite(in.fov) || !std::isfinite(in.zoom))
        return refused("no field of view");
    SpeedMResult r;
    // With a unit factor of 0 no distance is needed: the speed is 0 whatever the span, and the
    // result can still be valid.
    r.distanceMissing = !(d > 0) && factor > 0;
    if (r.distanceMissing) {
        r.refusal = "no distance set";
        r.track = std::move(track);  // computed again once the distance is set
        return r;
    }
    if (!std::isfinite(d) || !(u > 0)) return refused("no usable distance");
    const float span = float(in.fov) * float(d) * float(u);  // single precision, as the meter always did
    // A slope of 640 pixels/s with factor 3.6, span 10 and zoom 1 gives 640 * 3.6 * 10 / 1280 =
    // 18.
    r.midSpeed = float(fit.b * factor * double(span) / (kRecWidth * in.zoom));
    if (!std::isfinite(r.midSpeed)) return refused("the speed is not a number");
    // An object going back toward its entry edge is no measurement of this meter.
    if (factor > 0 && !(r.midSpeed > 0)) return refused("no motion away from the entry edge");

    r.valid = true;
    r.decimals = speedDecimals(r.midSpeed);
    r.speedText = kit::deciMal(r.midSpeed, r.decimals);
    r.unit = in.set.unitText();
    r.distance = d;
    r.fitError = fitError;
    r.points = points;
    r.fromRight = track.fromRight;
    r.time = track.times.back() - track.times.front();
    // Left in the entered unit, without u, because the text below labels it ft or m.
    const double length = d * in.fov * (track.positions.back() - track.positions.front()) / (kRecWidth * in.zoom);

    std::string text = line("Speed", r.speedText + " " + r.unit);
    text += "\n" + line("Time", kit::deciMal(float(r.time), 3) + " s");
    text += "\n" + line("Length", kit::deciMal(float(length), 1) + (u < 1 ? " ft" : " m"));
    text += "\n" + line("Points", std::to_string(points));
    text += "\n" + line("Error", kit::deciMal(float(fitError), 1));
    // A reference into track, so track may be moved away only after the text is built. An exposure
    // of 0.04 s gives rate 25, which is below 40, so ISO 400 adds the low-light line.
    const auto& exposure = track.exposure;
    if (exposure.exposureSeconds && *exposure.exposureSeconds > 0) {
        const double rate = 1 / *exposure.exposureSeconds;
        text += "\n" + line("Exposure", printed("1/%.0f s", rate));
        if (exposure.iso && int(*exposure.iso) > 100 && rate < 40)
            text += "\n" + printed("Low light: 1/%.0f s", rate) + ", ISO " + std::to_string(int(*exposure.iso));
    }
    r.resultsText = std::move(text);
    r.track = std::move(track);
    return r;
}

}  // namespace meters
