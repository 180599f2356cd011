/*
 * Places both pins once, from the first good fix, and measures between their taken locations,
 * which lag behind the pins until a drag ends. The distance is kept in metres and converted only
 * when asked for.
 */
#include "distance/map_pins.h"

#include "distance/length_units.h"

namespace distance {

namespace {
constexpr double kMaxFixAge = 5;         // seconds
constexpr double kMaxFixAccuracy = 100;  // metres
}  // namespace

bool usableFix(const Fix& fix, double now) {
    // A negative accuracy is refused, as is one above 100 m.
    return now - fix.timestamp <= kMaxFixAge && fix.horizontalAccuracy >= 0 &&
           fix.horizontalAccuracy <= kMaxFixAccuracy;
}

std::optional<MapPins::Start> MapPins::locationUpdate(const Fix& fix, double now) {
    if (!usableFix(fix, now) || zoomed_) return std::nullopt;
    zoomed_ = true;
    const geo::Coordinate c = fix.coordinate;
    // The pins lie 0.001 degrees of longitude apart, about 111 m at the equator and less towards
    // the poles.
    pin1_ = location1_ = {c.latitude, c.longitude - kPinOffsetDegrees};
    pin2_ = location2_ = {c.latitude, c.longitude + kPinOffsetDegrees};
    return Start{c, geo::regionAround(c, kFirstRegionMetres, {pin1_, pin2_})};
}

double MapPins::dragEnded(int which) {
    if (which == 1) location1_ = pin1_;
    if (which == 2) location2_ = pin2_;
    distance_ = geo::distance(location1_, location2_);
    measured_ = true;
    return distance_;
}

double MapPins::distanceIn(int unitIndex) const { return distance_ * displayFactor(unitIndex); }

}  // namespace distance
