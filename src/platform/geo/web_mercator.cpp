/*
 * Maps coordinates onto a unit square and back, and derives zoom levels, tile positions and scale
 * lengths. worldPixels() ties the square to the view: the world is 256 pixels wide at zoom 0 and
 * 1024 at zoom 2. Spans in metres, as regionAround() returns them, are what zoomToFit() takes.
 */
#include "platform/geo/web_mercator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace geo {

namespace {
constexpr double kEquatorMetres = 40075016.685578488;  // WGS84 equator, the projection's sphere
constexpr double kPi = std::numbers::pi;

double worldPixels(double zoom) { return kTileSize * std::exp2(zoom); }
}  // namespace

WorldPoint project(const Coordinate& c) {
    // Without the clamp the logarithm below would run off towards infinity near the poles.
    const double lat = std::clamp(c.latitude, -kMaxMercatorLatitude, kMaxMercatorLatitude) * kPi / 180;
    // Latitude 0, longitude 0 lands at (0.5, 0.5), because the logarithm of 0 + 1 is 0.
    return {(c.longitude + 180) / 360, (1 - std::log(std::tan(lat) + 1 / std::cos(lat)) / kPi) / 2};
}

Coordinate unproject(const WorldPoint& p) {
    // Undoes the last step of project(): y 0.5 gives n = 0 and so latitude 0.
    const double n = kPi * (1 - 2 * p.y);
    return {std::atan(std::sinh(n)) * 180 / kPi, p.x * 360 - 180};
}

double metresPerPixel(double latitude, double zoom) {
    return kEquatorMetres * std::cos(latitude * kPi / 180) / worldPixels(zoom);
}

double zoomToFit(const Coordinate& centre, double northSouth, double eastWest, double width, double height) {
    // At zoom 0 the whole world is kTileSize pixels wide; each zoom step halves the metres per pixel.
    const double atZero = metresPerPixel(centre.latitude, 0);
    // The floor of 1e-3 metres avoids dividing by a zero span. Halving the span adds one zoom
    // level.
    const double zx = std::log2(atZero * width / std::max(eastWest, 1e-3));
    const double zy = std::log2(atZero * height / std::max(northSouth, 1e-3));
    const double z = std::min(zx, zy);
    // A view of zero width makes the logarithm minus infinity, which ends here as zoom 0.
    return std::isfinite(z) ? std::clamp(z, 0.0, double(kMaxViewZoom)) : 0.0;
}

RegionSpan regionAround(const Coordinate& centre, double minimum, const std::vector<Coordinate>& points) {
    RegionSpan span{minimum, minimum};
    for (const Coordinate& p : points) {
        // Doubled because the span is centred: a point 100 m north needs 200 m, and the margin
        // makes it 250 m.
        const double ns = 2 * distance(centre, {p.latitude, centre.longitude});
        const double ew = 2 * distance(centre, {centre.latitude, p.longitude});
        span.northSouth = std::max(span.northSouth, ns * 1.25);
        span.eastWest = std::max(span.eastWest, ew * 1.25);
    }
    return span;
}

std::vector<PlacedTile> visibleTiles(const WorldPoint& centre, double zoom, double width, double height) {
    std::vector<PlacedTile> out;
    const int z = std::clamp(int(std::floor(zoom)), 0, kMaxTileZoom);
    const int count = 1 << z;
    // At zoom 3.5 the tiles come from zoom 3 and are drawn about 362 pixels wide.
    const double tilePixels = worldPixels(zoom) / count;  // a tile's size in the view
    const double originX = centre.x * worldPixels(zoom) - width / 2;
    const double originY = centre.y * worldPixels(zoom) - height / 2;
    const int firstX = int(std::floor(originX / tilePixels)), lastX = int(std::floor((originX + width) / tilePixels));
    const int firstY = int(std::floor(originY / tilePixels)), lastY = int(std::floor((originY + height) / tilePixels));
    // Only the key's column is wrapped; the position uses the raw tx. With 4 columns, tx -1
    // fetches column 3 but is drawn one tile left of column 0.
    for (int ty = std::max(firstY, 0); ty <= std::min(lastY, count - 1); ++ty)
        for (int tx = firstX; tx <= lastX; ++tx)
            out.push_back({{z, ((tx % count) + count) % count, ty},
                           tx * tilePixels - originX,
                           ty * tilePixels - originY,
                           tilePixels});
    return out;
}

double roundScaleLength(double maxMetres) {
    // The negated comparison also catches NaN.
    if (!(maxMetres > 0) || !std::isfinite(maxMetres)) return 0;
    const double power = std::pow(10.0, std::floor(std::log10(maxMetres)));
    // Largest step first: for 340 the power is 100, 500 is too long and 200 is returned.
    for (double step : {5.0, 2.0, 1.0})
        if (step * power <= maxMetres) return step * power;
    return power;
}

}  // namespace geo
