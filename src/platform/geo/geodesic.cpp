/*
 * Asks GeographicLib's inverse geodesic solver for the length alone, passing degrees straight
 * through.
 */
#include "platform/geo/geodesic.h"

#include <GeographicLib/Geodesic.hpp>

namespace geo {

double distance(const Coordinate& a, const Coordinate& b) {
    double metres = 0;
    GeographicLib::Geodesic::WGS84().Inverse(a.latitude, a.longitude, b.latitude, b.longitude, metres);
    return metres;
}

}  // namespace geo
