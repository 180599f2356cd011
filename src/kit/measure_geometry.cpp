/*
 * Turns a caliper drawn over a picture into a distance. The path functions give its strokes,
 * measuredDistance converts its length and a known size, and measuredDistDict packs the result as
 * a record. Failures travel as values: readSizeText gives 0 for unreadable text, and
 * measuredDistance refuses a size of 0 with nullopt.
 */
#include "kit/measure_geometry.h"

#include <cmath>

#include "kit/dist_dict.h"
#include "kit/distance_range.h"
#include "platform/text/plain_number.h"

namespace kit {

// A positive angle turns the tips counter-clockwise on a y-down screen: p1 goes down and p2 up.
std::array<CaliperSegment, 3> caliperPath(double cx, double cy, double length, double angle, double arm) {
    const double c = std::cos(angle), s = std::sin(angle);
    const CaliperPoint p1{cx - length / 2 * c, cy + length / 2 * s};
    const CaliperPoint p2{cx + length / 2 * c, cy - length / 2 * s};
    const CaliperPoint n{s, c};  // at right angles to p1 -> p2
    auto along = [&](CaliperPoint p, double d) { return CaliperPoint{p.x + d * n.x, p.y + d * n.y}; };
    return {{
        {p1, along(p1, arm)},
        {along(p1, arm - 10), along(p2, arm - 10)},
        {along(p2, arm), p2},
    }};
}

std::array<CaliperSegment, 3> shiftedPath(std::array<CaliperSegment, 3> path, double dx, double dy) {
    for (auto& seg : path) {
        seg.from.x += dx, seg.from.y += dy;
        seg.to.x += dx, seg.to.y += dy;
    }
    return path;
}

std::optional<double> measuredDistance(double recWidth, double shownWidth, double size, double caliperLength,
                                       double camFov) {
    // Written as !(x > 0) so that NaN is refused too.
    if (!(recWidth > 0) || !(caliperLength > kCaliperJaws) || !(size > 0) || !(camFov > 0) || !(shownWidth > 0))
        return std::nullopt;
    // With recWidth 640, shownWidth 320, size 0.5, length 104 and camFov 1.6: 2 * 320 * (0.5 /
    // 100) / 1.6 = 2.
    const double distance = 1280.0 / recWidth * shownWidth * (size / (caliperLength - kCaliperJaws)) / camFov;
    if (!std::isfinite(distance) || !(distance > 0)) return std::nullopt;
    return distance;
}

double readSizeText(std::string_view typed) {
    std::string text(typed);
    for (char& c : text)
        if (c == ',') c = '.';
    return text::readDouble(text).value_or(0.0);
}

std::optional<store::Dictionary> measuredDistDict(double distance, int unitIndex) {
    if (!std::isfinite(distance)) return std::nullopt;
    const std::string stored = text::writeFixed(distance, 2);
    const int unit = unitIndex == 1 ? 1 : 0;
    // The check reads the rounded text back, so 0.004, stored as "0.00", is refused.
    const double metres = text::readDouble(stored).value_or(0.0) * textLayoutMetresPerUnit(unit);
    if (!isUsableDistance(metres)) return std::nullopt;
    return distDictText(stored, "0", unit);
}

}  // namespace kit
