/*
 * Writes a measured distance twice, as a plain float and as the record dictionary, after weighing
 * it against what is stored. The new distance is judged in metres, and the old record is read only
 * when the new one is unusable.
 */
#include "distance/distance_record.h"

#include <cmath>

#include "distance/length_units.h"
#include "kit/dist_dict.h"
#include "kit/distance_range.h"
#include "platform/store/user_defaults.h"

namespace distance {

namespace {

bool holdsUsableDistance(const store::UserDefaults& defaults) {
    double metres = 0, right = 0;
    kit::applyDistDictLive(defaults.object(kit::kDistDictKey), metres, right);
    return kit::isUsableDistance(metres);
}

}  // namespace

bool saveDistance(store::UserDefaults& defaults, double distance, int unitIndex, Precision precision) {
    if (!std::isfinite(distance)) return false;
    if (isUnusableDistance(distance, unitIndex) && holdsUsableDistance(defaults)) return false;
    store::Dictionary record = kit::distDictNumber(static_cast<float>(distance), 0, unitIndex);
    // The dictionary was built from a float; the double goes over it to keep the digits a float
    // drops.
    if (precision == Precision::twice) record["distance"] = store::Value(distance);
    defaults.set("dist", store::Value(static_cast<float>(distance)));
    defaults.set(kit::kDistDictKey, store::Value(std::move(record)));
    return true;
}

bool isUnusableDistance(double distance, int unitIndex) {
    // 1000 in feet is tested as 1000 * 0.305 = 305 m.
    return !kit::isUsableDistance(distance * storedUnitFactor(unitIndex));
}

}  // namespace distance
