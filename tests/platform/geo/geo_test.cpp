// Ground distances against GeographicLib's own figures (GeodSolve -i), the projection's round
// trip, fitting a region into a view, and the tiles that cover it.
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

#include "platform/geo/geodesic.h"
#include "platform/geo/web_mercator.h"

namespace geo {
namespace {

TEST(GeoDistance, MatchesGeodSolve) {
    struct Case {
        const char* name;
        Coordinate a, b;
        double metres;
    };
    // Coordinates are latitude, then longitude, in degrees. One degree on the equator is the
    // earth's equatorial radius of 6378137 m times pi / 180, or 111319.490793 m. At 60 north it is
    // about half of that, as cos 60 = 0.5.
    const Case cases[] = {
        {"one degree on the equator", {0, 0}, {0, 1}, 111319.490793},
        {"the map pins on the equator", {0, 10}, {0, 10.001}, 111.319491},
        {"one degree at 60 north", {60, 0}, {60, 1}, 55799.470393},
        {"the map pins at 60 north", {60, 10}, {60, 10.001}, 55.800002},
        {"New York to London", {40.6, -73.8}, {51.6, -0.5}, 5551759.400319},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The tolerance is one unit in the last of the six decimals given. Both directions are
        // measured, as the distance must not depend on the order of its ends.
        EXPECT_NEAR(distance(c.a, c.b), c.metres, 1e-6);
        EXPECT_NEAR(distance(c.b, c.a), c.metres, 1e-6);
    }
}

TEST(WebMercator, ProjectionRoundTripAndCorners) {
    for (const Coordinate c : {Coordinate{0, 0}, Coordinate{59.3293, 18.0686}, Coordinate{-33.86, 151.21},
                               Coordinate{85, -179.9}, Coordinate{-60, 0.0005}}) {
        const Coordinate back = unproject(project(c));
        EXPECT_NEAR(back.latitude, c.latitude, 1e-9);
        EXPECT_NEAR(back.longitude, c.longitude, 1e-9);
    }
    // The projected world is a unit square: x runs from 0 at 180 west to 1 at 180 east, and y from
    // 0 at the northern limit downwards, so the origin lands in the middle.
    EXPECT_NEAR(project({0, 0}).x, 0.5, 1e-12);
    EXPECT_NEAR(project({0, 0}).y, 0.5, 1e-12);
    EXPECT_NEAR(project({kMaxMercatorLatitude, -180}).y, 0, 1e-9);
    EXPECT_NEAR(project({90, 180}).y, 0, 1e-9) << "beyond the limit is taken at the limit, not infinite";
    EXPECT_NEAR(project({-kMaxMercatorLatitude, 180}).x, 1, 1e-12);
}

TEST(WebMercator, ARegionFitsTheViewItIsZoomedFor) {
    struct Case {
        Coordinate centre;
        double northSouth, eastWest, width, height;
    };
    const Case cases[] = {
        {{0, 0}, 100, 100, 1280, 800},
        {{60, 10}, 100, 150, 1280, 800},
        {{-45, 170}, 3000, 500, 600, 900},
    };
    for (const Case& c : cases) {
        const double z = zoomToFit(c.centre, c.northSouth, c.eastWest, c.width, c.height);
        // Ground metres covered by one pixel at the centre's latitude, so an extent divided by it
        // is a length in pixels.
        const double mpp = metresPerPixel(c.centre.latitude, z);
        EXPECT_LE(c.eastWest / mpp, c.width * (1 + 1e-9));
        EXPECT_LE(c.northSouth / mpp, c.height * (1 + 1e-9));
        // For 100 x 100 m in 1280 x 800 the height is the tighter side: 100 / 800 = 0.125 m per
        // pixel, which fills all 800 rows but only 800 of the 1280 columns.
        EXPECT_TRUE(std::abs(c.eastWest / mpp - c.width) < 1e-6 || std::abs(c.northSouth / mpp - c.height) < 1e-6)
            << "the tighter direction fills the view";
    }
}

TEST(WebMercator, TheFirstRegionHoldsBothPins) {
    for (double latitude : {0.0, 45.0, 60.0}) {
        const Coordinate centre{latitude, 10};
        // The pins are 0.001 degrees apart. On the equator that is 111.3 m, more than the 100 m
        // asked for, so the region has to widen; at 60 north they are 55.8 m apart and fit
        // already.
        const std::vector<Coordinate> pins = {{latitude, 10 - 0.0005}, {latitude, 10 + 0.0005}};
        const RegionSpan span = regionAround(centre, 100, pins);
        EXPECT_GE(span.northSouth, 100);
        EXPECT_GT(span.eastWest, distance(pins[0], pins[1])) << latitude;
    }
}

TEST(WebMercator, VisibleTilesCoverTheViewAndWrapAtTheDateLine) {
    // At zoom 3 the world is 8 tiles of 256 pixels across. The centre lies almost on its right
    // edge, so the right half of the view has to continue with column 0.
    const auto tiles = visibleTiles(project({0, 179.99}), 3.0, 800, 600);
    bool wrapped = false;
    double minLeft = 1e9, maxRight = -1e9;
    for (const PlacedTile& t : tiles) {
        EXPECT_EQ(t.key.z, 3);
        EXPECT_GE(t.key.x, 0);
        EXPECT_LT(t.key.x, 8);
        EXPECT_DOUBLE_EQ(t.size, 256);
        wrapped = wrapped || t.key.x == 0;
        minLeft = std::min(minLeft, t.left);
        maxRight = std::max(maxRight, t.left + t.size);
    }
    EXPECT_TRUE(wrapped);
    // Together the tiles must reach from the left edge of the view to its right edge at 800, also
    // across the date line.
    EXPECT_LE(minLeft, 0);
    EXPECT_GE(maxRight, 800);
    // Seen from 80 north, a view 2000 pixels high reaches far above the top of the map. Rows do
    // not wrap as columns do, so only rows 0 to 3, those of level 2, may appear.
    for (const PlacedTile& t : visibleTiles(project({80, 0}), 2.5, 800, 2000)) {
        EXPECT_GE(t.key.y, 0);
        EXPECT_LT(t.key.y, 4);
    }
}

TEST(WebMercator, RoundScaleLengths) {
    // The result is the largest 1, 2 or 5 times a power of ten that is not above the input: 260
    // gives 200, 999 gives 500 and 0.3 gives 0.2. Zero has no such power and stays 0.
    const std::pair<double, double> cases[] = {{1, 1}, {180, 100}, {260, 200}, {999, 500}, {0.3, 0.2}, {0, 0}};
    for (const auto& [most, round] : cases) EXPECT_DOUBLE_EQ(roundScaleLength(most), round) << most;
}

}  // namespace
}  // namespace geo
