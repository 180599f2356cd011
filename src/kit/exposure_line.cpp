/*
 * Joins the two end exposures by straight lines in log2, then evaluates them for a brightness.
 */
#include "kit/exposure_line.h"

#include <cmath>

namespace kit {

ExposureLine ExposureLine::between(double minISO, double maxISO, double fastLog2, double slowLog2) {
    ExposureLine p;
    p.minISO = minISO;
    p.maxISO = maxISO;
    const double u = std::log2(minISO), v = std::log2(maxISO);
    p.minBv = fastLog2 - u;
    p.maxBv = slowLog2 - v;
    // ISO 32 to 1024 with logs 10 and 5 gives ends 5 and -5, a = 0.5, b = 7.5, c = -0.5, d = 7.5;
    // at bv 0 rate and ISO are both about 181.
    p.a = -(fastLog2 - slowLog2) / (p.maxBv - p.minBv);
    p.b = fastLog2 - p.minBv * p.a;
    p.c = (v - u) / (p.maxBv - p.minBv);
    p.d = u - p.minBv * p.c;
    return p;
}

ExposureLine::Exposure ExposureLine::at(double bv, double scaled) const {
    // minBv is the bright end, so larger values lie beyond it.
    if (bv > minBv) return {scaled, minISO};
    if (bv < maxBv) return {scaled, maxISO};
    return {1 / std::exp2(a * bv + b), std::exp2(c * bv + d)};
}

}  // namespace kit
