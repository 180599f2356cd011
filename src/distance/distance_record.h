#pragma once
// What a distance tool's save writes: "dist" and the distance record "distDict" (number layout:
// the distance in the chosen unit, no right distance, the unit's stored factor), which every
// measuring mode reads.
#include <string>

namespace store {
class UserDefaults;
}

namespace distance {

enum class Precision { single, twice };  // the map tool keeps its distance as a double

// Writes the record unless the distance is one no mode can measure at (not finite, not above 0,
// or beyond 10 km) and the stored record holds a usable one, which is then kept; a distance that
// is not finite is never written. Answers whether it wrote.
bool saveDistance(store::UserDefaults& defaults, double distance, int unitIndex, Precision precision);

// A distance (in the unit) that no mode can measure at: not finite, not above 0, beyond 10 km.
bool isUnusableDistance(double distance, int unitIndex);
inline constexpr const char* kUnusableDistanceTitle = "Distance not saved";
inline constexpr const char* kUnusableDistanceMessage =
    "A distance to measure at must be above 0 and at most 10 km (32,808 ft).";

}  // namespace distance
