#pragma once
// The size-on-snapshot distance: an object of known size spans the caliper on Duroz I's snapshot,
// whose field of view and zoom "fovDictM" keeps.
#include <optional>

#include "meters/speed_m_set.h"
#include "platform/store/value.h"

namespace meters {

// zoom x size x mzoom x recWidth / (fov x (caliper - 4)), mzoom being points per picture pixel.
// None unless every input is finite and the caliper longer than its jaws, and the distance comes
// out finite and above 0.
std::optional<double> snapshotDistance(const FovDictM& snap, double size, double mzoom, double recWidth,
                                       double caliperLength);

// The distance record the screen stores on closing: the distance, no right distance, and the
// stored record's unit (1 when there is none or it reads below 0.1). None, so nothing is stored,
// unless the distance is finite and above 0 and usable as a distance.
std::optional<store::Dictionary> measureDistMRecord(std::optional<double> distance,
                                                    const std::optional<store::Value>& storedDistDict);

}  // namespace meters
