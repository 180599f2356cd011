// The stadimetric distance, the camera's widest format and the zoom slider's range.
#include <gtest/gtest.h>
#include <optional>
#include <vector>

#include "distance/stadimetric.h"

namespace distance {
namespace {

// The inputs that allow no distance must yield an empty optional, not zero or infinity. In the
// first case the arrows span (350 - 100) / 1000 = 0.25 of the screen, and 1.78 * 10 / (0.25 * 1.0)
// = 71.2.
TEST(Stadimetric, Distance) {
    struct Case {
        const char* name;
        float size;
        double zoom, x1, x2;
        int width;
        float camFov;
        std::optional<float> expected;
    };
    const Case cases[] = {
        {"a quarter of the screen at zoom 10", 1.78f, 10, 100, 350, 1000, 1.0f, 71.2f},
        {"arrows crossed", 1.78f, 10, 350, 100, 1000, 1.0f, std::nullopt},
        {"no size", 0.0f, 10, 100, 350, 1000, 1.0f, std::nullopt},
        {"arrows at one x", 1.78f, 10, 200, 200, 1000, 1.0f, std::nullopt},
        {"no view angle yet", 1.78f, 10, 100, 350, 1000, 0.0f, std::nullopt},
        {"no screen", 1.78f, 10, 100, 350, 0, 1.0f, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto d = stadiaDistance(c.size, c.zoom, c.x1, c.x2, c.width, c.camFov);
        // A mismatch ends the test here, so `expected` is known to hold a value when it is
        // dereferenced below.
        ASSERT_EQ(d.has_value(), c.expected.has_value());
        if (d) {
            EXPECT_FLOAT_EQ(*d, *c.expected);
        }
    }
}

TEST(Stadimetric, TheWidestFormatDecidesTheViewAngle) {
    auto format = [](int width, double fov) {
        capture::Format f;
        f.width = width;
        f.fieldOfView = fov;
        return f;
    };
    // Two formats share the width 1920. The one listed first has 90 degrees, and 2 * tan(45°) =
    // 2.0; the 60 degree one would give about 1.15.
    const WidestFormat w = widestFormat({format(640, 50), format(1920, 90), format(1920, 60), format(1280, 70)});
    EXPECT_EQ(w.width, 1920);
    EXPECT_FLOAT_EQ(w.camFov, 2.0f) << "the first of the equally wide formats";
    EXPECT_EQ(widestFormat({}).camFov, 0);
}

TEST(Stadimetric, SliderMaximum) {
    // The widths sit in pairs on both sides of each step: 2000 still belongs to the lower maximum
    // and 2001 to the next.
    const std::pair<int, float> cases[] = {{1280, 1.0f}, {2000, 1.0f}, {2001, 1.4f}, {3000, 1.4f},
                                           {3001, 1.5f}, {3900, 1.5f}, {3901, 1.7f}};
    for (const auto& [width, maximum] : cases) EXPECT_EQ(sliderMaximum(width, 1.0f), maximum) << width;
}

}  // namespace
}  // namespace distance
