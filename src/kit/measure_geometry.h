#pragma once
// The caliper of the size-measuring screen and the distance it gives: an object of known size
// spans the caliper's length on a frame whose width at the object's distance is known.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/store/value.h"

namespace kit {

struct CaliperPoint {
    double x = 0, y = 0;
};
struct CaliperSegment {
    CaliperPoint from, to;
};

// The caliper centred at (cx, cy), `length` points between its jaw tips, turned by `angle`
// radians, with arms of `arm` points: the two arms from the tips, and the crossbar between them
// 10 points short of the arms' ends. With angle 0 the tips lie side by side and the arms hang down.
std::array<CaliperSegment, 3> caliperPath(double cx, double cy, double length, double angle, double arm);

// The same path moved by (dx, dy); the caliper's shadow lies one point right and down.
std::array<CaliperSegment, 3> shiftedPath(std::array<CaliperSegment, 3> path, double dx, double dy);

// The jaws are 4 points thick: the object spans the caliper's length less 4.
inline constexpr double kCaliperJaws = 4;

// Distance to the object = frame width at its distance / camFov, where the frame width is the
// object's size times the shown picture's width over the caliper span (less the jaws), scaled
// from the picture's pixels to the 1280-point frame. None unless a frame is loaded (recWidth > 0),
// the caliper is longer than its jaws, the size and camFov are above 0, and the distance comes
// out finite and above 0.
std::optional<double> measuredDistance(double recWidth, double shownWidth, double size, double caliperLength,
                                       double camFov);

// A typed size: "," or "." as the decimal mark, the whole text one number; 0 for anything else.
double readSizeText(std::string_view text);

// The distance record after a measurement: the distance with two decimals and "." whatever the
// locale, right distance "0", the unit index. None when the distance is not finite or, as
// stored, is not usable (0, or above 10 km).
std::optional<store::Dictionary> measuredDistDict(double distance, int unitIndex);

}  // namespace kit
