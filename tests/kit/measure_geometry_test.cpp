#include "kit/measure_geometry.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <numbers>
#include <tuple>

namespace live {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(MeasureGeometry, DistanceFromTheCaliper) {
    // A 1.8 m object spanning 100 points of a 1280-point frame seen through a 1.4 field of view.
    auto d = kit::measuredDistance(1280, 1280, 1.8, 104, 1.4);
    ASSERT_TRUE(d);
    EXPECT_NEAR(*d, 1280 * 1.8 / 100 / 1.4, 1e-9);
    // Zoomed to double size the object needs 2 x 104 - 4 points and gives the same distance.
    auto zoomed = kit::measuredDistance(1280, 2560, 1.8, 204, 1.4);
    ASSERT_TRUE(zoomed);
    EXPECT_NEAR(*zoomed, *d, 1e-9);
    // A smaller picture stretched to the frame: its pixels count for more of the frame.
    EXPECT_NEAR(*kit::measuredDistance(640, 1280, 1.8, 104, 1.4), 2 * *d, 1e-9);
}

TEST(MeasureGeometry, RefusesWhatGivesNoDistance) {
    struct Case {
        const char* why;
        double recWidth, shown, size, caliper, camFov;
    };
    const Case cases[] = {
        {"no frame loaded", 0, 1280, 1.8, 104, 1.4},
        {"caliper as short as its jaws", 1280, 1280, 1.8, 4, 1.4},
        {"caliper shorter than its jaws", 1280, 1280, 1.8, 3, 1.4},
        {"no size", 1280, 1280, 0, 104, 1.4},
        {"negative size", 1280, 1280, -1.8, 104, 1.4},
        {"size not a number", 1280, 1280, kNaN, 104, 1.4},
        {"infinite size", 1280, 1280, kInf, 104, 1.4},
        {"caliper not a number", 1280, 1280, 1.8, kNaN, 1.4},
        {"no field of view", 1280, 1280, 1.8, 104, 0},
        {"overflow", 1e-300, 1280, 1e300, 104, 1.4},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(kit::measuredDistance(c.recWidth, c.shown, c.size, c.caliper, c.camFov)) << c.why;
}

TEST(MeasureGeometry, CaliperPath) {
    // Angle 0: tips side by side, arms hanging down (screen y grows downwards), crossbar 10 short.
    auto p = kit::caliperPath(200, 100, 104, 0, 60);
    EXPECT_DOUBLE_EQ(p[0].from.x, 148);
    EXPECT_DOUBLE_EQ(p[0].from.y, 100);
    EXPECT_DOUBLE_EQ(p[0].to.y, 160);
    EXPECT_DOUBLE_EQ(p[1].from.x, 148);
    EXPECT_DOUBLE_EQ(p[1].from.y, 150);
    EXPECT_DOUBLE_EQ(p[1].to.x, 252);
    EXPECT_DOUBLE_EQ(p[2].from.y, 160);
    EXPECT_DOUBLE_EQ(p[2].to.x, 252);
    EXPECT_DOUBLE_EQ(p[2].to.y, 100);
    // A quarter turn: the tips stand above each other and the arms point right.
    auto q = kit::caliperPath(200, 100, 104, std::numbers::pi / 2, 100);
    EXPECT_NEAR(q[0].from.x, 200, 1e-9);
    EXPECT_NEAR(q[0].from.y, 152, 1e-9);
    EXPECT_NEAR(q[0].to.x, 300, 1e-9);
    EXPECT_NEAR(q[2].to.y, 48, 1e-9);
    // The tips stay `length` apart whatever the angle.
    auto r = kit::caliperPath(0, 0, 80, 0.7, 60);
    EXPECT_NEAR(std::hypot(r[2].to.x - r[0].from.x, r[2].to.y - r[0].from.y), 80, 1e-9);
    auto s = kit::shiftedPath(p, 1, 1);
    EXPECT_DOUBLE_EQ(s[1].to.x, 253);
    EXPECT_DOUBLE_EQ(s[1].to.y, 151);
}

TEST(MeasureGeometry, TypedSize) {
    const std::pair<const char*, double> cases[] = {
        {"1.8", 1.8}, {"1,8", 1.8}, {"1.8 m", 0}, {"", 0}, {"abc", 0}, {"1,8,2", 0}, {"nan", 0}, {"1e999", 0},
    };
    for (const auto& [typed, size] : cases) EXPECT_DOUBLE_EQ(kit::readSizeText(typed), size) << typed;
}

TEST(MeasureGeometry, StoredRecordIsLocaleFree) {
    auto texts = [](const store::Dictionary& d) {
        return std::vector<std::string>{*d.at("distance").get<std::string>(), *d.at("distanceR").get<std::string>(),
                                        *d.at("unit").get<std::string>()};
    };
    EXPECT_EQ(texts(*kit::measuredDistDict(1280 * 1.8 / 100 / 1.4, 0)), (std::vector<std::string>{"16.46", "0", "0"}));
    EXPECT_EQ(texts(*kit::measuredDistDict(12345.678, 1)), (std::vector<std::string>{"12345.68", "0", "1"}));
    for (double refused : {0.0, 0.004, -3.0, kNaN, kInf}) EXPECT_FALSE(kit::measuredDistDict(refused, 0)) << refused;

    // At most 10 km, in metres whatever the unit (a foot is 0.305 m in the record).
    const std::tuple<double, int, bool> limits[] = {
        {10000, 0, true}, {10000.004, 0, true}, {10000.01, 0, false}, {1e6, 0, false},
        {32786, 1, true}, {32787, 1, false},    {32809, 1, false},
    };
    for (const auto& [distance, unit, stored] : limits)
        EXPECT_EQ(kit::measuredDistDict(distance, unit).has_value(), stored) << distance << " unit " << unit;
}

}  // namespace
}  // namespace live
