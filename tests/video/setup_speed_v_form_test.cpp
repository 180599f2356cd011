// What the video-mode settings screen shows and stores.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/text/locale.h"
#include "video/setup_speed_v_form.h"

namespace video {
namespace {

TEST(SetupSpeedVFormTest, ConfidenceSegmentsSurviveAStoreAndReload) {
    for (int segment = 0; segment < 5; ++segment) EXPECT_EQ(confidenceSegment(confidenceFor(segment)), segment);
    EXPECT_FLOAT_EQ(confidenceFor(1), 0.4f);
    // Stored values off the five steps, out of range or not numbers still select a segment.
    const std::pair<float, int> cases[] = {{0.5f, 1}, {0.0f, 0}, {-3.0f, 0}, {7.0f, 4}, {NAN, 0}, {INFINITY, 0}};
    // Infinity selects segment 0 like NaN, while 7.0 selects 4, so clamping to the range alone
    // would not satisfy these cases.
    for (const auto& [stored, segment] : cases) EXPECT_EQ(confidenceSegment(stored), segment) << stored;
}

// The text keeps two decimals for 2.5 and one from 12 upwards, rounds 2.999 to 3.00, and takes the
// decimal sign from the locale but adds no thousands separator.
TEST(SetupSpeedVFormTest, DistanceFieldText) {
    struct Case {
        const char* locale;
        double distance;
        const char* text;
    } cases[] = {
        {"en_US", 2.5, "2.50"}, {"en_US", 12, "12.0"},    {"en_US", 2.999, "3.00"},
        {"en_US", 1234.5, "1234.5"}, {"de_DE", 2.5, "2,50"}, {"de_DE", 12345, "12345,0"},
    };
    for (const Case& c : cases) {
        text::setCurrentLocale(c.locale);
        EXPECT_EQ(distanceFieldText(c.distance), c.text) << c.locale << " " << c.distance;
    }
    // The loop ends with de_DE set for the process; later tests must not inherit it.
    text::setCurrentLocale("");
}

TEST(SetupSpeedVFormTest, TypedDistance) {
    // The second argument, 9, comes back for a negative or overflowing number, while text without
    // a number gives 0. Comma and point both work as the decimal sign, and a trailing unit is
    // ignored.
    const std::tuple<const char*, float> cases[] = {
        {"12,5", 12.5f}, {"12.5 m", 12.5f}, {" 7", 7.0f}, {"abc", 0.0f}, {"", 0.0f}, {"-4", 9.0f}, {"1e999", 9.0f}};
    for (const auto& [typed, stored] : cases) EXPECT_FLOAT_EQ(typedDistance(typed, 9.0f), stored) << typed;
}

TEST(SetupSpeedVFormTest, VisionRowOnlyWithVision) {
    EXPECT_EQ(setupRowHeight(kVisionRowTag, 0), 60);
    EXPECT_EQ(setupRowHeight(kVisionRowTag, 1), 0);
    EXPECT_EQ(setupRowHeight(kVisionRowTag, 2), 0);
    // Another row keeps its height under the same second argument that collapses the vision row.
    EXPECT_EQ(setupRowHeight(0, 2), 60);
    EXPECT_TRUE(setupSpeedVInfo(23));
    EXPECT_EQ(setupSpeedVInfo(21)->title, "Distance");
    EXPECT_EQ(setupSpeedVInfo(25)->title, "View angle");
    EXPECT_FALSE(setupSpeedVInfo(26));
}

TEST(SetupSpeedVFormTest, TheTrackingHelpNamesTheVideoMode) {
    const std::string m = setupSpeedVInfo(23)->message;
    EXPECT_NE(m.find("'Original' is the video mode's earlier standard tracker"), std::string::npos) << m;
    // Each tag from 21 to 25 must have an entry, because the result is dereferenced unchecked.
    for (int tag = 21; tag <= 25; ++tag) EXPECT_EQ(setupSpeedVInfo(tag)->message.find("Radod"), std::string::npos) << tag;
}

}  // namespace
}  // namespace video
