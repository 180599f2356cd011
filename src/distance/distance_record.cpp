#include "distance/distance_record.h"

#include <cmath>

#include "distance/length_units.h"
#include "live/dist_dict.h"
#include "live/distance_range.h"
#include "platform/store/user_defaults.h"

namespace distance {

namespace {

bool holdsUsableDistance(const store::UserDefaults& defaults) {
    double metres = 0, right = 0;
    live::applyDistDictLive(defaults.object(live::kDistDictKey), metres, right);
    return live::isUsableDistance(metres);
}

}  // namespace

bool saveDistance(store::UserDefaults& defaults, double distance, int unitIndex, Precision precision) {
    const float unit = storedUnitFactor(unitIndex);
    if (!std::isfinite(distance)) return false;
    if (!live::isUsableDistance(distance * unit) && holdsUsableDistance(defaults)) return false;
    store::Dictionary record = live::distDictNumber(static_cast<float>(distance), 0, unitIndex);
    if (precision == Precision::twice) record["distance"] = store::Value(distance);
    defaults.set("dist", store::Value(static_cast<float>(distance)));
    defaults.set(live::kDistDictKey, store::Value(std::move(record)));
    return true;
}

}  // namespace distance
