/*
 * Fits lines and parabolas by least squares and turns the results into records and log text. The
 * line functions check lengths and window, then share fitLine; the parabola functions first gather
 * their input into samples, then share fitParabola. Failures come back as a status with zeroed
 * numbers, not as exceptions. No state is kept between calls, but some entry points log their
 * result and others stay silent.
 */
#include "kit/regression_kit.h"

#include <cmath>
#include <optional>

#include "kit/line_fit.h"
#include "platform/core/log.h"

namespace kit {
namespace {

// The other fields keep their defaults, so a failed fit holds zeros and no half-computed numbers.
lineFit failedLine(FitStatus status) {
    lineFit fit;
    fit.status = status;
    return fit;
}

curveFit failedCurve(FitStatus status) {
    curveFit fit;
    fit.status = status;
    return fit;
}

bool allFinite(std::initializer_list<double> values) {
    for (double v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

// The line through points [start, end) of x and y; both already checked to lie inside the data.
lineFit fitLine(std::span<const double> x, std::span<const double> y, size_t start, size_t end) {
    const size_t count = end - start;
    // The variance divides by n - 2, and two points would leave that at 0.
    if (count < 3) return failedLine(FitStatus::tooFewPoints);

    LineSums sums;
    for (size_t i = start; i < end; ++i) sums.add(x[i], y[i]);
    const Line line = sums.fit();
    // Checked before the residual loop, since comparisons with NaN are false and would leave
    // errmax at 0 as if the fit were exact.
    if (!allFinite({line.b, line.c, line.se})) return failedLine(FitStatus::degenerate);
    lineFit fit;
    fit.b = line.b;
    fit.c = line.c;
    fit.se = line.se;

    // First of equal largest residuals wins; one past the window when every residual is 0.
    fit.errmax = 0;
    // For a window of 2 to 5 with no residual above 0, imax stays 5, an index outside the window;
    // check errmax before using it to index the data.
    fit.imax = static_cast<int32_t>(end);
    for (size_t i = start; i < end; ++i) {
        const double r = std::fabs(y[i] - (fit.c + fit.b * x[i]));
        if (r > fit.errmax) {
            fit.errmax = r;
            fit.imax = static_cast<int32_t>(i);
        }
    }
    return fit;
}

struct Sample {
    double t;
    double v;
};

// Solves the three normal equations in closed form (Cramer's rule) from power sums gathered in one
// pass. Samples (0, 1), (1, 3), (2, 7), (3, -1): the last is skipped, D is 4, and a = b = c = 1.
curveFit fitParabola(std::span<const Sample> samples) {
    const size_t N = samples.size();
    int64_t accepted = 0;
    // Counts different t values among accepted samples and stops at 3, the fewest that determine a
    // parabola. Times 1, 1, 2, 2 stay at 2 and are refused although four samples were accepted.
    int distinctT = 0;
    double firstT = 0, secondT = 0;
    double St = 0, St2 = 0, St3 = 0, St4 = 0, Sv = 0, Stv = 0, St2v = 0;
    for (const Sample& s : samples) {
        // NaN fails this test too, so it is skipped like 0 or a negative v. A NaN t is not
        // filtered; it spoils the sums and ends as degenerate.
        if (!(s.v > 0)) continue;
        ++accepted;
        if (distinctT == 0) {
            firstT = s.t;
            distinctT = 1;
        } else if (distinctT == 1 && s.t != firstT) {
            secondT = s.t;
            distinctT = 2;
        } else if (distinctT == 2 && s.t != firstT && s.t != secondT) {
            distinctT = 3;
        }
        const double t2 = s.t * s.t;
        St += s.t;
        St2 += t2;
        St3 += t2 * s.t;
        St4 += t2 * t2;
        Sv += s.v;
        Stv += s.t * s.v;
        St2v += t2 * s.v;
    }
    if (accepted < 3) return failedCurve(FitStatus::tooFewPoints);
    if (distinctT < 3) return failedCurve(FitStatus::degenerate);

    const double n = static_cast<double>(accepted);
    // Determinant of the normal equations. It can still round to 0 when the t values differ very
    // little, so the distinct count alone is not enough.
    const double D = n * St2 * St4 - n * St3 * St3 - St * St * St4 + 2 * St * St2 * St3 - St2 * St2 * St2;
    curveFit fit;
    fit.a = (n * St2 * St2v - St * St * St2v - n * St3 * Stv + St * St3 * Sv + St * St2 * Stv - St2 * St2 * Sv) / D;
    fit.b = (n * St4 * Stv - St * St4 * Sv - n * St3 * St2v + St * St2 * St2v + St2 * St3 * Sv - St2 * St2 * Stv) / D;
    fit.c = (St2 * St4 * Sv - St * St4 * Stv - St3 * St3 * Sv + St2 * St3 * Stv + St * St3 * St2v - St2 * St2 * St2v) / D;

    double ssr = 0;
    for (const Sample& s : samples) {
        // Must be the same filter as in the summing loop, or samples that did not shape the curve
        // would count as residuals.
        if (!(s.v > 0)) continue;
        const double r = s.v - (fit.c + fit.b * s.t + fit.a * s.t * s.t);
        ssr += r * r;
    }
    // The root is taken before dividing, so this is not an RMS: squared residuals adding up to 4
    // over 8 samples give 2 / 8 = 0.25, however many were accepted.
    fit.err = std::sqrt(ssr) / static_cast<double>(N);
    // Testing D after the divisions works because floating-point division by 0 gives infinity or
    // NaN here, and those results are discarded.
    if (D == 0 || !allFinite({fit.a, fit.b, fit.c, fit.err})) return failedCurve(FitStatus::degenerate);
    return fit;
}

// A missing key reads as 0. As v that drops the entry; as t it counts as a real 0 and takes part
// in the fit.
double field(const store::Dictionary& entry, const char* key) {
    auto it = entry.find(key);
    return it == entry.end() ? 0.0 : it->second.toDouble();
}

curveFit fitEntries(std::span<const store::Dictionary> entries, const char* tKey, const char* vKey) {
    std::vector<Sample> samples;
    samples.reserve(entries.size());
    for (const auto& e : entries) samples.push_back({field(e, tKey), field(e, vKey)});
    return fitParabola(samples);
}

// Nine significant digits take at most 16 characters with sign and exponent, so the buffer
// suffices.
std::string number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", v);
    return buf;
}

const char* statusText(FitStatus s) {
    switch (s) {
    case FitStatus::ok: return "ok";
    case FitStatus::unequalLengths: return "unequal lengths";
    case FitStatus::tooFewPoints: return "too few points";
    case FitStatus::degenerate: return "degenerate";
    case FitStatus::badWindow: return "window outside the data";
    }
    // Reached only by a value without a case above; a new status needs its own text there.
    return "?";
}

}  // namespace

// Logs failures only, unlike slideRegression, which logs each call.
lineFit linearRegression(std::span<const double> x, std::span<const double> y) {
    lineFit fit = x.size() != y.size() ? failedLine(FitStatus::unequalLengths) : fitLine(x, y, 0, x.size());
    if (!fit.valid()) qlog::line("regression error: " + describe(fit) + " ");
    return fit;
}

// Lengths are compared first, so one size bounds both spans. The window test then rules out
// negative indices before the casts and end < start before fitLine subtracts. An empty window
// inside the data passes it and returns tooFewPoints.
lineFit slideRegression(std::span<const double> x, std::span<const double> y, int start, int end) {
    lineFit fit;
    if (x.size() != y.size())
        fit = failedLine(FitStatus::unequalLengths);
    else if (start < 0 || end < start || static_cast<size_t>(end) > x.size())
        fit = failedLine(FitStatus::badWindow);
    else
        fit = fitLine(x, y, static_cast<size_t>(start), static_cast<size_t>(end));
    qlog::line((fit.valid() ? "regression: " : "regression error: ") + describe(fit) + " ");
    return fit;
}

curveFit finalRegression(bool useY, std::span<const store::Dictionary> entries) {
    return fitEntries(entries, "time", useY ? "ym" : "xm");
}

// The filter applies to "ym" alone; an "xm" of -1 is used as it stands if its "ym" is above 0.
curveFit curveRegression(std::span<const store::Dictionary> entries) {
    return fitEntries(entries, "xm", "ym");
}

curveFit parabolaFit(std::span<const double> t, std::span<const double> v) {
    // Must precede the copy, which indexes v by the length of t.
    if (t.size() != v.size()) return failedCurve(FitStatus::unequalLengths);
    std::vector<Sample> samples;
    samples.reserve(t.size());
    for (size_t i = 0; i < t.size(); ++i) samples.push_back({t[i], v[i]});
    return fitParabola(samples);
}

curveFit curveRegression2(std::span<const double> x, std::span<const double> y) {
    const curveFit fit = parabolaFit(x, y);
    qlog::line("quad: " + describe(fit) + "  ");
    return fit;
}

std::vector<double> toDoubles(const store::Array& values) {
    std::vector<double> out;
    out.reserve(values.size());
    for (const auto& v : values) out.push_back(v.toDouble());
    return out;
}

// The record has no status: apart from the unequal-length form, a failed fit looks like a line
// with all zeros. Test valid() before converting.
store::Dictionary toRecord(const lineFit& fit) {
    if (fit.status == FitStatus::unequalLengths)
        return {{"b", store::Value(0)}, {"c", store::Value(0)}, {"se2", store::Value(0)}};
    return {{"b", store::Value(fit.b)},
            {"c", store::Value(fit.c)},
            {"se", store::Value(fit.se)},
            {"errmax", store::Value(fit.errmax)},
            {"imax", store::Value(fit.imax)}};
}

store::Dictionary toRecord(const curveFit& fit) {
    return {{"a", store::Value(fit.a)},
            {"b", store::Value(fit.b)},
            {"c", store::Value(fit.c)},
            {"err", store::Value(fit.err)}};
}

std::string describe(const lineFit& fit) {
    if (fit.status == FitStatus::unequalLengths) return "{b = 0; c = 0; se2 = 0;} (unequal lengths)";
    std::string s = "{b = " + number(fit.b) + "; c = " + number(fit.c) + "; se = " + number(fit.se) +
                    "; errmax = " + number(fit.errmax) + "; imax = " + std::to_string(fit.imax) + ";}";
    if (!fit.valid()) s += std::string(" (") + statusText(fit.status) + ")";
    return s;
}

// Has no special form for unequal lengths: the zeros are printed, followed by the reason.
std::string describe(const curveFit& fit) {
    std::string s = "{a = " + number(fit.a) + "; b = " + number(fit.b) + "; c = " + number(fit.c) +
                    "; err = " + number(fit.err) + ";}";
    if (!fit.valid()) s += std::string(" (") + statusText(fit.status) + ")";
    return s;
}

}  // namespace kit
