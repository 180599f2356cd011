// The map tool's model: which fixes start it, where the pins go, and the distance between them.
#include <cmath>
#include <gtest/gtest.h>

#include "distance/map_pins.h"

namespace distance {
namespace {

// Fix times are taken relative to this fixed moment, so the age limits can be tested exactly
// without the real clock.
constexpr double kNow = 1.8e9;

TEST(MapPins, FixAcceptance) {
    struct Case {
        const char* name;
        double age, accuracy;
        bool usable;
    };
    // Both limits are inclusive. A negative accuracy means unknown and is refused, although it is
    // below 100.
    const Case cases[] = {
        {"fresh and close", 0, 5, true},         {"exactly 5 s old", 5, 5, true},
        {"exactly 100 m", 1, 100, true},         {"older than 5 s", 5.01, 5, false},
        {"less accurate than 100 m", 0, 100.5, false}, {"accuracy unknown", 0, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapPins pins;
        // Each case needs a new model, because the first usable fix settles the placement for
        // good.
        const auto start = pins.locationUpdate({{59.3, 18.0}, c.accuracy, kNow - c.age}, kNow);
        EXPECT_EQ(start.has_value(), c.usable);
        EXPECT_EQ(pins.placed(), c.usable);
    }
}

TEST(MapPins, TheFirstUsableFixPlacesThePinsAndLaterOnesChangeNothing) {
    MapPins pins;
    const auto start = pins.locationUpdate({{60, 10}, 8, kNow}, kNow);
    ASSERT_TRUE(start);
    // The pins start 0.001 degrees of longitude apart, which at latitude 60 is 55.8 m, about half
    // of what it would be at the equator.
    EXPECT_DOUBLE_EQ(pins.pin(1).longitude, 10 - 0.0005);
    EXPECT_DOUBLE_EQ(pins.pin(2).longitude, 10 + 0.0005);
    EXPECT_DOUBLE_EQ(pins.pin(1).latitude, 60);
    EXPECT_GE(start->region.northSouth, 100);
    EXPECT_GT(start->region.eastWest, 55.800002) << "both pins in the first region";
    EXPECT_FALSE(pins.locationUpdate({{61, 11}, 8, kNow}, kNow));
    EXPECT_DOUBLE_EQ(pins.pin(1).latitude, 60);
    EXPECT_FALSE(pins.measured()) << "no distance until a drag ends";
}

TEST(MapPins, DistanceAfterADrag) {
    MapPins pins;
    pins.locationUpdate({{60, 10}, 8, kNow}, kNow);
    pins.movePin(2, {60, 10});
    EXPECT_NEAR(pins.dragEnded(0), 55.800002, 1e-6) << "another mark: the pins' last ends count";
    // Only now does pin 2's new place count: the gap shrinks from 0.001 to 0.0005 degrees, 27.9 m.
    EXPECT_NEAR(pins.dragEnded(2), 55.800002 / 2, 1e-3);
    pins.movePin(1, {60, 10.0004});
    pins.movePin(2, {60, 10.002});
    // Pin 1 counts at 10.0004 against pin 2's last ended place, 10, so 0.0004 degrees or 22.3 m.
    // Using the unfinished move to 10.002 would give 89.3.
    EXPECT_NEAR(pins.dragEnded(1), 55.800002 * 0.4, 1e-3) << "pin 2's move has not ended";
}

TEST(MapPins, DistanceInTheUnit) {
    MapPins pins;
    pins.locationUpdate({{0, 0}, 8, kNow}, kNow);
    // Pin 1 stands at -0.0005, so subtracting that much here makes the gap exactly 152.4 m along
    // the equator, which is 500 ft.
    pins.movePin(2, {0, 152.4 / 111319.490793 - 0.0005});
    pins.dragEnded(2);
    EXPECT_NEAR(pins.distance(), 152.4, 1e-6);
    EXPECT_NEAR(pins.distanceIn(1), 500.0, 1e-4);
    EXPECT_NEAR(pins.distanceIn(0), 152.4, 1e-6);
}

}  // namespace
}  // namespace distance
