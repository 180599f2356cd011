#pragma once
// Ground distances on the WGS84 ellipsoid.
namespace geo {

struct Coordinate {
    double latitude = 0;   // degrees, north positive
    double longitude = 0;  // degrees, east positive
};

// The geodesic distance between two points, in metres.
double distance(const Coordinate& a, const Coordinate& b);

}  // namespace geo
