#pragma once
// The distances a speed can be measured at: above 0 and at most 10 km to the object's path.
// Anything else (0, negative, not a number, a typing slip like 1000000) would only give a
// plausible-looking but wrong speed.
#include <cmath>

namespace kit {

inline constexpr double kMaxDistanceMetres = 10000;

inline bool isUsableDistance(double metres) {
    return std::isfinite(metres) && metres > 0 && metres <= kMaxDistanceMetres;
}

}  // namespace kit
