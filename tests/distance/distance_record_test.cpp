// What a tool's save writes, and that Live Speed then measures at that distance.
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

#include "distance/distance_record.h"
#include "distance/length_units.h"
#include "kit/dist_dict.h"
#include "platform/store/user_defaults.h"
#include "support/test_env.h"

namespace distance {
namespace {

class DistanceRecord : public testing::Test {
protected:
    // The defaults file lies in a directory named after the running test, so no test reads a
    // distance another one saved.
    DistanceRecord() {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        defaults = std::make_unique<store::UserDefaults>(testenv::freshDir(info->name()) / "defaults.json");
    }
    // Live Speed's distance in metres, 0 when it has none.
    double liveMetres() const {
        // Reading through Live Speed's own function checks the record as its consumer sees it. The
        // right-hand distance is needed for the call but not looked at here.
        double metres = 0, right = 0;
        kit::applyDistDictLive(defaults->object(kit::kDistDictKey), metres, right);
        return metres;
    }
    std::unique_ptr<store::UserDefaults> defaults;
};

TEST_F(DistanceRecord, TheRecordLiveSpeedReads) {
    struct Case {
        double distance;
        int unit;
        Precision precision;
        double metres;
        float unitFactor;
    };
    // Feet go back to metres by 0.305, so 500 ft reads as 152.5 m. The last case starts from 152.4
    // m, becomes 500 ft by 3.2808399 and is also read as 152.5.
    const Case cases[] = {
        {71.2, 0, Precision::single, 71.2f, 1.0f},
        {500, 1, Precision::single, 500 * 0.305f, 0.305f},
        {152.4 * 3.2808399, 1, Precision::twice, 152.4 * 3.2808399 * 0.305f, 0.305f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        ASSERT_TRUE(saveDistance(*defaults, c.distance, c.unit, c.precision));
        const auto record = defaults->dictionary(kit::kDistDictKey);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->size(), 3u);
        // The record holds the metres per unit as a float, not the unit's index 0 or 1.
        EXPECT_EQ(*record->at("unit").get<float>(), c.unitFactor);
        EXPECT_EQ(record->at("distanceR").toDouble(), 0);
        // Precision decides the stored type: twice keeps the full double, single narrows it to
        // float. The comparisons are exact, so a change of type would show.
        if (c.precision == Precision::twice) EXPECT_EQ(*record->at("distance").get<double>(), c.distance);
        else EXPECT_EQ(*record->at("distance").get<float>(), static_cast<float>(c.distance));
        EXPECT_EQ(defaults->floatValue("dist"), static_cast<float>(c.distance));
        EXPECT_NEAR(liveMetres(), c.metres, 1e-4);
    }
}

TEST_F(DistanceRecord, AnUnusableDistanceNeverReplacesAUsableOne) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::pair<double, int> cases[] = {{-3.2, 0}, {0, 0}, {10001, 0}, {40000, 1}, {nan, 0}, {inf, 1}};
    for (const auto& [distance, unit] : cases) {
        SCOPED_TRACE(distance);
        // Each round first saves a good 25 m, so every bad value meets a usable record that it
        // must leave alone. Both the record and the plain "dist" value are checked afterwards.
        ASSERT_TRUE(saveDistance(*defaults, 25, 0, Precision::single));
        EXPECT_FALSE(saveDistance(*defaults, distance, unit, Precision::single));
        EXPECT_DOUBLE_EQ(liveMetres(), 25);
        EXPECT_EQ(defaults->floatValue("dist"), 25);
    }
    // Without a usable record a measured negative distance is kept as measured (Live Speed has
    // none either way); one that is not a number is never written.
    defaults->remove(kit::kDistDictKey);
    EXPECT_TRUE(saveDistance(*defaults, -3.5, 0, Precision::single));
    EXPECT_EQ(defaults->floatValue("dist"), -3.5f);
    // The stored -3.5 is no usable distance, so nothing is left to protect. The refusal here comes
    // from the value not being a number.
    EXPECT_FALSE(saveDistance(*defaults, nan, 0, Precision::single));
    EXPECT_EQ(defaults->floatValue("dist"), -3.5f);
}

}  // namespace
}  // namespace distance
