// The result text with the screens' own number formatter, in two locales.
#include <gtest/gtest.h>

#include "kit/number_texts.h"
#include "live/speed_fit.h"
#include "platform/text/locale.h"

namespace {

using namespace live;

TEST(ResultTextTest, UsesTheLocalesNumbers) {
    FinishedTrack t;
    for (int i = 0; i < 5; ++i) {
        TrackPoint p;
        p.time = 0.1 * i;
        p.crop = {0, 0.15, 1, 0.7};
        p.box = {0.05 + 0.1 * i, 0.2, 0.1, 0.2};  // positions 0.1 .. 0.5
        t.points.push_back(p);
    }
    SpeedInput in;
    in.track = &t;
    in.distance = 10;
    // The picture is 10 x 1.4 = 14 m wide. Box centres move from 0.1 to 0.5, so 5.6 m in 0.4 s
    // gives 14 m/s, and x 3.6 gives 50.4 km/h. Four intervals in 0.4 s make 10 frames per second.
    in.camFov = 1.4;
    in.newDevice = true;
    in.setUp.speedUnit = "km/h";
    in.setUp.unitCorr = 3.6;

    const std::pair<const char*, const char*> cases[] = {
        {"en_US", "Speed \t50.4 km/h\nTime \t0.400 s\nPoints \t5\nTracking \t0.0\nFrame rate \t10.0/30 fps"},
        {"de_DE", "Speed \t50,4 km/h\nTime \t0,400 s\nPoints \t5\nTracking \t0,0\nFrame rate \t10,0/30 fps"},
    };
    for (auto [locale, expected] : cases) {
        text::setCurrentLocale(locale);
        auto r = computeSpeed(in, kit::formatNumber);
        ASSERT_TRUE(r) << locale;
        EXPECT_EQ(r->resultsText, expected) << locale;
    }
    // The locale set in the loop outlasts it, so it is set once more to keep de_DE from reaching
    // later tests.
    text::setCurrentLocale("");
}

}  // namespace
