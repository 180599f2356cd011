/*
 * Computes distance from the apparent size of a known object, and picks the camera figures this
 * needs: widestFormat supplies the camFov that stadiaDistance divides by and the width that
 * sliderMaximum grades.
 */
#include "distance/stadimetric.h"

#include <cmath>
#include <numbers>

namespace distance {

std::optional<float> stadiaDistance(float size, double zoom, double x1, double x2, int screenWidth, float camFov) {
    // The negated comparisons also reject NaN, which fails every ordered comparison.
    if (!(camFov > 0) || !(x2 > x1) || screenWidth <= 0) return std::nullopt;
    // For size 1.8, zoom 2, arrows at 100 and 200 on a width of 1000 and camFov 1.2, this is 3.6 /
    // (0.1 x 1.2) = 30.
    const float d = static_cast<float>(size * zoom / (((x2 - x1) / screenWidth) * camFov));
    if (!std::isfinite(d) || !(d > 0)) return std::nullopt;
    return d;
}

WidestFormat widestFormat(const std::vector<capture::Format>& formats) {
    WidestFormat widest;
    for (const capture::Format& f : formats) {
        if (f.width <= widest.width) continue;
        widest.width = f.width;
        // Dividing by 360 halves the angle and converts degrees to radians at once: 60 degrees
        // gives 2 x tan(30°), about 1.155.
        widest.camFov = static_cast<float>(2 * std::tan(f.fieldOfView * std::numbers::pi / 360));
    }
    return widest;
}

// The limits are exclusive and the results are logarithms: a width of 3840 gives 1.5, a zoom of
// about 32, while 1920 keeps `current`.
float sliderMaximum(int largestWidth, float current) {
    if (largestWidth > 3900) return 1.7f;
    if (largestWidth > 3000) return 1.5f;
    if (largestWidth > 2000) return 1.4f;
    return current;
}

}  // namespace distance
