/*
 * Turns a caliper reading over a snapshot into a distance and prepares it for storage. The view
 * record and the unit come from stored values, with fallbacks when these are missing; the distance
 * stays in the size's own unit until the range check.
 */
#include "meters/snapshot_distance.h"

#include <cmath>

#include "kit/dist_dict.h"
#include "kit/distance_range.h"
#include "kit/measure_geometry.h"

namespace meters {

FovDictM readFovDictM(const std::optional<store::Value>& stored) {
    FovDictM view;
    const store::Dictionary* record = stored ? stored->get<store::Dictionary>() : nullptr;
    if (record == nullptr) return view;
    if (auto it = record->find("fov"); it != record->end()) view.fov = it->second.toFloat();
    if (auto it = record->find("zoom"); it != record->end()) view.zoom = it->second.toFloat();
    return view;
}

std::optional<double> snapshotDistance(double size, double shownWidth, double caliper, const FovDictM& view) {
    // Written as negated comparisons so that NaN is refused too; a caliper no longer than its jaws
    // would make the divisor zero or negative.
    if (!(size > 0) || !(shownWidth > 0) || !(caliper > kit::kCaliperJaws) || !(view.fov > 0) || !(view.zoom > 0))
        return std::nullopt;
    // With fov and zoom 1, size 4, width 300 and a caliper 60 longer than its jaws, the distance
    // is 4 * 300 / 60 = 20.
    const double distance = view.zoom * size * shownWidth / (view.fov * (caliper - kit::kCaliperJaws));
    if (!std::isfinite(distance)) return std::nullopt;
    return distance;
}

float snapshotDistanceUnit(const std::optional<store::Value>& distDict) {
    const auto fields = kit::readDistDictLeading(distDict);
    const double u = fields ? fields->metresPerUnit : 0;
    return u < 0.1 ? 1.0f : static_cast<float>(u);
}

std::optional<store::Dictionary> snapshotDistDict(double distance, float metresPerUnit) {
    // The range is checked in metres, but the distance is stored in its own unit beside the
    // factor.
    if (!kit::isUsableDistance(distance * metresPerUnit)) return std::nullopt;
    return kit::distDictNumberFactor(static_cast<float>(distance), 0, metresPerUnit);
}

}  // namespace meters
