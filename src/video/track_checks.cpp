#include "video/track_checks.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace video {
namespace {

constexpr double kInfinite = std::numeric_limits<double>::infinity();

// The slope at t = 0 of the least-squares parabola v = a t^2 + b t + c and its variance.
struct Slope {
    double b = 0;
    double variance = kInfinite;
};

Slope slopeAtZero(const std::vector<double>& t, const std::vector<double>& v) {
    const size_t n = t.size();
    double s[5] = {}, sv[3] = {};  // sums of t^k and of v t^k
    for (size_t i = 0; i < n; ++i) {
        double p = 1;
        for (int k = 0; k < 5; ++k) {
            s[k] += p;
            if (k < 3) sv[k] += v[i] * p;
            p *= t[i];
        }
    }
    // The normal equations for (c, b, a), by Cramer's rule; the inverse's middle element for the variance.
    const double m[3][3] = {{s[0], s[1], s[2]}, {s[1], s[2], s[3]}, {s[2], s[3], s[4]}};
    const auto det3 = [](const double (&x)[3][3]) {
        return x[0][0] * (x[1][1] * x[2][2] - x[1][2] * x[2][1]) - x[0][1] * (x[1][0] * x[2][2] - x[1][2] * x[2][0]) +
               x[0][2] * (x[1][0] * x[2][1] - x[1][1] * x[2][0]);
    };
    const double det = det3(m);
    if (!(std::abs(det) > 0) || !std::isfinite(det) || n < 4) return {};
    double solved[3];
    for (int col = 0; col < 3; ++col) {
        double r[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) r[i][j] = j == col ? sv[i] : m[i][j];
        solved[col] = det3(r) / det;
    }
    const double c = solved[0], b = solved[1], a = solved[2];
    double squares = 0;
    for (size_t i = 0; i < n; ++i) {
        const double e = v[i] - (a * t[i] * t[i] + b * t[i] + c);
        squares += e * e;
    }
    const double inverseBB = (s[0] * s[4] - s[2] * s[2]) / det;
    return {b, squares / static_cast<double>(n - 3) * inverseBB};
}

}  // namespace

double midSpeedUncertainty(std::span<const blobDict> found) {
    if (found.size() < 4) return kInfinite;
    const double mid = (found.front().time + found.back().time) / 2;
    std::vector<double> t, x, y;
    for (const blobDict& e : found) {
        t.push_back(e.time - mid);
        x.push_back(e.xm);
        y.push_back(e.ym);
    }
    const Slope sx = slopeAtZero(t, x), sy = slopeAtZero(t, y);
    const double speed2 = sx.b * sx.b + sy.b * sy.b;
    if (!(speed2 > 0) || !std::isfinite(sx.variance) || !std::isfinite(sy.variance)) return kInfinite;
    const double variance = (sx.b * sx.b * sx.variance + sy.b * sy.b * sy.variance) / speed2;
    return std::sqrt(variance / speed2);
}

TrackProblem trackProblem(std::span<const blobDict> found) {
    if (found.size() < 2) return TrackProblem::notInLine;
    // The way of travel, first to last entry; each step's advance along it.
    const double wx = found.back().xm - found.front().xm, wy = found.back().ym - found.front().ym;
    const double way = std::hypot(wx, wy);
    if (!(way > 0)) return TrackProblem::backwards;
    std::vector<double> advance;
    for (size_t i = 1; i < found.size(); ++i)
        advance.push_back(((found[i].xm - found[i - 1].xm) * wx + (found[i].ym - found[i - 1].ym) * wy) / way);
    std::vector<double> sorted = advance;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    // A pixel or two back is the trackers' jitter on a slow object; more, or a quarter of a usual
    // step, is a step back.
    const double slack = std::max(2.0, 0.25 * sorted[sorted.size() / 2]);
    for (double a : advance)
        if (a < -slack) return TrackProblem::backwards;
    if (!(midSpeedUncertainty(found) <= kMaxTrackSpeedUncertainty)) return TrackProblem::notInLine;
    return TrackProblem::none;
}

}  // namespace video
