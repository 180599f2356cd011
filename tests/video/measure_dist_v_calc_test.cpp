/*
 * Checks the steps from an object's known size and its span on screen to a stored distance:
 * reading the unit, parsing the size, computing and formatting the distance, and placing the frame
 * and caliper. The unit is a float that runs through nearly all of them, 1 for metres and a
 * smaller value for feet. Tests that compare formatted figures set the locale first and reset it
 * at the end, because it is shared by the whole process.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "kit/dist_dict.h"
#include "platform/text/locale.h"
#include "video/measure_dist_v_calc.h"

namespace video {
namespace {

constexpr float kFeet = 0.305f;

TEST(MeasureDistV, UnitOfTheDistanceRecord) {
    EXPECT_FLOAT_EQ(measureDistUnit(std::nullopt), 1.0f);
    const std::pair<store::Dictionary, float> cases[] = {
        {kit::distDictNumber(10, 0, 0), 1.0f},
        {kit::distDictNumberFactor(10, 0, 0.999f), 0.999f},
        {kit::distDictText("10", "0", 1), kFeet},
        {kit::distDictText("10", "0", 0), 1.0f},
    };
    for (const auto& [record, unit] : cases) EXPECT_FLOAT_EQ(measureDistUnit(store::Value(record)), unit);
    EXPECT_TRUE(inFeet(0.999f));
    EXPECT_FALSE(inFeet(1.0f));
}

TEST(MeasureDistV, SizesTypedOrPicked) {
    // Sizes are centimetres with unit 1 and inches with feet: 8.5 x 0.0254 is 0.2159 m. Comma and
    // point both work as the decimal mark, text after the number is ignored, and unreadable, empty
    // or negative input gives 0.
    const struct {
        const char* typed;
        float unit;
        float metres;
    } typed[] = {{"22", 1, 0.22f}, {"8,5", kFeet, 0.2159f}, {"8.5", kFeet, 0.2159f}, {"7.4 cm", 1, 0.074f},
                 {"abc", 1, 0}, {"", 1, 0}, {"-5", 1, 0}};
    for (const auto& c : typed) EXPECT_NEAR(typedSizeMetres(c.typed, c.unit), c.metres, 1e-6) << c.typed;

    text::setCurrentLocale("en_US");
    // The index depends on the table's order, so the name is checked before the sizes.
    const SizeObject& tennis = kSizeObjects[13];
    EXPECT_STREQ(tennis.name, "Tennis ball");
    EXPECT_EQ(sizeFieldText(tennis, 1), "6.7");
    EXPECT_EQ(sizeFieldText(tennis, kFeet), "2.6");
    text::setCurrentLocale("");
}

TEST(MeasureDistV, DistanceFromTheCaliper) {
    text::setCurrentLocale("en_US");
    // Four pixels of the caliper are its jaws and do not count: 104 leaves 100, and 0.22 x 1280 /
    // 100 is 2.816 m, or 9.23 ft at 0.305. Zoom divides the span, so 204 at zoom 2 gives the same
    // distance.
    const struct {
        float insize;
        int zoom;
        float fov, caliper, unit;
        std::optional<std::string> shown;
    } cases[] = {
        {0.22f, 1, 1.0f, 104, 1, "2.82 m"},
        {0.22f, 1, 1.0f, 104, kFeet, "9.23 ft"},
        {0.22f, 2, 1.0f, 204, 1, "2.82 m"},   // twice the zoom, twice the span
        {0.22f, 2, 1.0f, 104, 1, "5.63 m"},   // a zoom change alone
        {0.22f, 1, 0.0f, 104, 1, std::nullopt},  // no field of view recorded yet
        {0.22f, 1, 1.0f, 4, 1, std::nullopt},    // the jaws alone
        {0.0f, 1, 1.0f, 104, 1, std::nullopt},
        {0.22f, 1, NAN, 104, 1, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto d = caliperDistance(c.insize, c.zoom, c.fov, c.caliper, c.unit, kFrameWidth);
        EXPECT_EQ(d ? std::optional(distanceText(*d, c.unit)) : std::nullopt, c.shown)
            << c.zoom << " " << c.fov << " " << c.caliper;
    }
    // The caliper over a 640-pixel-wide movie's frame spans a larger share of the view.
    const auto small = caliperDistance(0.22f, 1, 1.0f, 104, 1, 640);
    ASSERT_TRUE(small);
    EXPECT_EQ(distanceText(*small, 1), "1.41 m");
    text::setCurrentLocale("");
}

TEST(MeasureDistV, StoresOnlyAUsableDistanceAsShown) {
    const auto stored = measuredDistDictV(2.816, kFeet);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->at("distance"), store::Value(2.82f));
    EXPECT_EQ(stored->at("distanceR"), store::Value(0.0f));
    EXPECT_EQ(stored->at("unit"), store::Value(kFeet));
    // 0.004 is positive but rounds to 0.00 at the two decimals that are stored, so it is refused
    // like zero; 40000 is refused for being too large.
    for (double refused : {0.0, 0.004, -2.5, double(NAN), double(INFINITY), 40000.0})
        EXPECT_FALSE(measuredDistDictV(refused, 1)) << refused;
}

TEST(MeasureDistV, FrameAndCaliperPlacement) {
    const MidPos mid{400, 300, 36};
    const struct {
        std::optional<MidPos> mid;
        int zoom;
        FrameRect frame;
    } cases[] = {
        {mid, 1, {640 - 400, 400 - 300 - 20, 1280, 720}},
        {mid, 2, {640 - 800, 400 - 600 - 20, 2560, 1440}},
        {std::nullopt, 1, {0, 400 - 360 - 20, 1280, 720}},
        {std::nullopt, 4, {640 - 2560, 400 - 1440 - 20, 5120, 2880}},
    };
    for (const auto& c : cases) {
        const FrameRect f = measureFrame(1280, 800, c.mid, c.zoom, FrameSize{});
        EXPECT_EQ((std::array{f.x, f.y, f.w, f.h}),
                  (std::array{c.frame.x, c.frame.y, c.frame.w, c.frame.h}))
            << c.zoom;
    }
    EXPECT_EQ(firstCaliper(mid), 36);
    EXPECT_EQ(firstCaliper(MidPos{400, 300, 0}), kDefaultCaliper) << "the in-and-out-point record has no size";
    EXPECT_EQ(firstCaliper(std::nullopt), kDefaultCaliper);
}

}  // namespace
}  // namespace video
