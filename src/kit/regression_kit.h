#pragma once
// Least-squares fits of tracked positions: a straight line (position against time, slope = speed)
// and parabolas (a path, or a position that accelerates). Pure functions, safe on any thread.
//
// A fit that is not defined by its input (lengths differ, too few points, all x equal, a window
// outside the data, non-finite sums) returns valid == false with every number 0: callers test
// `valid` and never meet NaN.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/store/value.h"

namespace kit {

enum class FitStatus {
    ok,
    unequalLengths,  // the x and y sequences differ in length
    tooFewPoints,    // fewer than 3 points (accepted points, for the parabolas)
    degenerate,      // all x equal or too close to tell apart (fewer than 3 distinct t for a parabola),
                     // or non-finite sums
    badWindow,       // window indices outside the data or empty
};

// y = c + b x
struct lineFit {
    FitStatus status = FitStatus::ok;
    double b = 0;       // slope
    double c = 0;       // intercept
    double se = 0;      // residual variance with n - 2 degrees of freedom (no square root)
    double errmax = 0;  // largest absolute residual
    int32_t imax = 0;   // index of the first largest residual; one past the last point used when none is > 0

    bool valid() const { return status == FitStatus::ok; }
};

// v = a t^2 + b t + c
struct curveFit {
    FitStatus status = FitStatus::ok;
    double a = 0;
    double b = 0;
    double c = 0;
    double err = 0;  // sqrt(sum of squared residuals of accepted entries) / number of all entries

    bool valid() const { return status == FitStatus::ok; }
};

// Straight line through all points.
lineFit linearRegression(std::span<const double> x, std::span<const double> y);
// Straight line through points start .. end - 1; imax indexes the whole sequence.
lineFit slideRegression(std::span<const double> x, std::span<const double> y, int start, int end);

// Parabola fits. Only entries whose v is > 0 are used (trackers mark a frame without an object by
// a position of -1); err still divides by the count of all entries.
// v = "ym" (useY) or "xm" against t = "time".
curveFit finalRegression(bool useY, std::span<const store::Dictionary> entries);
// The path's shape in the picture: v = "ym" against t = "xm".
curveFit curveRegression(std::span<const store::Dictionary> entries);
// v against t, the same parabola fit for callers that hold their own entries; the sequences must
// be equally long. Nothing is logged.
curveFit parabolaFit(std::span<const double> t, std::span<const double> v);
// y against x; the sequences must be equally long. The fit is logged.
curveFit curveRegression2(std::span<const double> x, std::span<const double> y);

// A sequence of stored numbers or decimal texts as doubles (a text reads its leading number, 0 when
// it has none).
std::vector<double> toDoubles(const store::Array& values);

// The fit as a key-value record, as older callers and the log see it: "b", "c", "se", "errmax",
// "imax"; an unequal-length failure is "b", "c", "se2", all integer 0.
store::Dictionary toRecord(const lineFit& fit);
store::Dictionary toRecord(const curveFit& fit);  // "a", "b", "c", "err"
std::string describe(const lineFit& fit);
std::string describe(const curveFit& fit);

}  // namespace kit
