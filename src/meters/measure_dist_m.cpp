/*
 * Turns a caliper span on a snapshot into a distance, then packs that distance into the record to
 * store. The screen calls the first function while measuring and the second on closing.
 */
#include "meters/measure_dist_m.h"

#include <cmath>

#include "kit/dist_dict.h"
#include "kit/distance_range.h"
#include "kit/measure_geometry.h"

namespace meters {

std::optional<double> snapshotDistance(const FovDictM& snap, double size, double mzoom, double recWidth,
                                       double caliperLength) {
    const double span = caliperLength - kit::kCaliperJaws;
    // Negated comparisons turn away NaN as well, since NaN fails each of them.
    if (!(span > 0) || !(size > 0) || !(mzoom > 0) || !(recWidth > 0) || !(snap.fov > 0) || !(snap.zoom > 0))
        return std::nullopt;
    // Zoom 2, size 4, mzoom 0.5, recWidth 1000, fov 1 and a caliper of 104 give 4000 / 100 = 40.
    const double d = double(snap.zoom) * size * mzoom * recWidth / (double(snap.fov) * span);
    if (!std::isfinite(d) || !(d > 0)) return std::nullopt;
    return d;
}

std::optional<store::Dictionary> measureDistMRecord(std::optional<double> distance,
                                                    const std::optional<store::Value>& storedDistDict) {
    if (!distance || !kit::isUsableDistance(*distance)) return std::nullopt;
    const auto fields = kit::readDistDictLeading(storedDistDict);
    const double u = fields ? fields->metresPerUnit : 0;
    // NaN is not below 0.1, so it needs its own test to become 1.
    const double unit = u < 0.1 || !std::isfinite(u) ? 1 : u;
    return kit::distDictNumberFactor(float(*distance), 0, float(unit));
}

}  // namespace meters
