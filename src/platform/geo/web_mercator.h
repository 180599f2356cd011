#pragma once
// The Web Mercator projection of the common map tile servers: the world is a square of side 1
// (x east from longitude -180, y south from latitude +85.05), cut at zoom z into 2^z x 2^z tiles.
#include <vector>

#include "platform/geo/geodesic.h"

namespace geo {

inline constexpr double kMaxMercatorLatitude = 85.0511287798066;
inline constexpr int kTileSize = 256;  // pixels of a tile at its own zoom
inline constexpr int kMaxTileZoom = 19;   // tile servers stop here; closer views scale its tiles
inline constexpr int kMaxViewZoom = 22;

struct WorldPoint {
    double x = 0, y = 0;  // 0..1
};

// Latitudes beyond the projection's limit are taken at the limit.
WorldPoint project(const Coordinate& c);
Coordinate unproject(const WorldPoint& p);

// Ground metres per pixel at a latitude, for a map drawn with kTileSize-pixel tiles at `zoom`.
double metresPerPixel(double latitude, double zoom);

// The zoom at which a region `northSouth` by `eastWest` metres around `centre` fits a view of
// width x height pixels (the tighter of the two directions decides), within 0..kMaxViewZoom.
double zoomToFit(const Coordinate& centre, double northSouth, double eastWest, double width, double height);

// The smallest region around `centre` of at least `minimum` metres each way that holds every one
// of `points` with a margin of a quarter of its span: {northSouth, eastWest} in metres.
struct RegionSpan {
    double northSouth = 0, eastWest = 0;
};
RegionSpan regionAround(const Coordinate& centre, double minimum, const std::vector<Coordinate>& points);

// A tile of the map and where it lies in the view.
struct TileKey {
    int z = 0, x = 0, y = 0;
    bool operator<(const TileKey& o) const { return z != o.z ? z < o.z : x != o.x ? x < o.x : y < o.y; }
    bool operator==(const TileKey& o) const = default;
};
struct PlacedTile {
    TileKey key;
    double left = 0, top = 0, size = 0;  // view pixels
};
// The tiles that cover a view of width x height pixels centred on `centre` at `zoom` (tiles are
// taken from the whole zoom below it and scaled). Columns wrap around the date line; rows beyond
// the poles are left out.
std::vector<PlacedTile> visibleTiles(const WorldPoint& centre, double zoom, double width, double height);

// A round length for a scale bar no longer than `maxMetres`: 1, 2 or 5 times a power of ten.
double roundScaleLength(double maxMetres);

}  // namespace geo
