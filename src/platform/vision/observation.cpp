/*
 * Converts boxes given as fractions of a picture into whole-pixel boxes with rows counted from the
 * top, and compares two fractional boxes within a tolerance.
 */
#include "platform/vision/observation.h"

#include <algorithm>
#include <cmath>

namespace vision {

PixelRect pixelRectForNormalizedRect(const NormalizedRect& rect, int width, int height) {
    // A NaN would pass through the clamps below, and its cast to int is undefined.
    if (!(std::isfinite(rect.x) && std::isfinite(rect.y) && std::isfinite(rect.width) &&
          std::isfinite(rect.height)) ||
        width <= 0 || height <= 0)
        return {};
    // Bottom-left origin in, top-left rows out.
    const double left = std::clamp(rect.x, 0.0, 1.0) * width;
    const double right = std::clamp(rect.x + rect.width, 0.0, 1.0) * width;
    // The upper edge gives the first row: y 0.5 and height 0.25 in 100 rows become rows 25 to 50.
    const double top = (1.0 - std::clamp(rect.y + rect.height, 0.0, 1.0)) * height;
    const double bottom = (1.0 - std::clamp(rect.y, 0.0, 1.0)) * height;
    // The 1e-9 absorbs rounding error: a right edge computed as 30.0000000001 would otherwise take
    // in a 31st column.
    const int x0 = static_cast<int>(std::floor(left + 1e-9));
    const int x1 = static_cast<int>(std::ceil(right - 1e-9));
    const int y0 = static_cast<int>(std::floor(top + 1e-9));
    const int y1 = static_cast<int>(std::ceil(bottom - 1e-9));
    if (x1 <= x0 || y1 <= y0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

bool sameRect(const NormalizedRect& a, const NormalizedRect& b) {
    constexpr double eps = 1e-9;
    return std::abs(a.x - b.x) < eps && std::abs(a.y - b.y) < eps && std::abs(a.width - b.width) < eps &&
           std::abs(a.height - b.height) < eps;
}

}  // namespace vision
