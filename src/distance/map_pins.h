#pragma once
// The map tool's model: which location fix is good enough to start from, the two pins placed
// around it, and the ground distance between them once one has been dragged.
#include <optional>
#include <string>

#include "platform/geo/geodesic.h"
#include "platform/geo/web_mercator.h"
#include "platform/services/position_source.h"

namespace distance {

using Fix = services::PositionFix;

// At most 5 s old and known to within 100 m.
bool usableFix(const Fix& fix, double now);

inline constexpr double kFirstRegionMetres = 100;
inline constexpr double kPinOffsetDegrees = 0.0005;  // each pin's longitude from the fix

class MapPins {
public:
    // The first usable fix places the pins and answers the region to show (at least 100 m each
    // way, both pins inside); any other fix changes nothing.
    struct Start {
        geo::Coordinate centre;
        geo::RegionSpan region;
    };
    std::optional<Start> locationUpdate(const Fix& fix, double now);

    bool placed() const { return zoomed_; }
    const geo::Coordinate& pin(int which) const { return which == 1 ? pin1_ : pin2_; }
    void movePin(int which, const geo::Coordinate& to) { (which == 1 ? pin1_ : pin2_) = to; }

    // A drag of pin 1 or 2 (0: another mark) ended: that pin's location is taken and the distance
    // between the two locations computed, in metres.
    double dragEnded(int which);
    bool measured() const { return measured_; }
    double distance() const { return distance_; }
    const geo::Coordinate& location(int which) const { return which == 1 ? location1_ : location2_; }

    // The distance in the unit (metres, or feet at 3.2808399 per metre).
    double distanceIn(int unitIndex) const;

private:
    bool zoomed_ = false;
    geo::Coordinate pin1_, pin2_, location1_, location2_;
    bool measured_ = false;
    double distance_ = 0;
};

}  // namespace distance
