#pragma once
// The generated crossings Live Speed is measured against: groups of clips of a ball or a box
// crossing textured scenes with posts, each with its own fixed seed, so every sweep makes the same
// movies.
#include <string>
#include <vector>

#include "support/speed_clip.h"

namespace sweep {

struct SweepCase {
    std::string group;  // clean, flicker, aspect, portrait, sizes
    std::string name;   // unique, says what the clip is
    std::string part;   // the row of the group's summary it counts in
    clips::SpeedClip clip;
    double truth = 0;   // metres per second at kDistance and kViewAngle
};

inline constexpr double kDistance = 10;   // metres
inline constexpr double kViewAngle = 60;  // degrees across the clip's own width

// Every case of the named groups, in a fixed order; all groups when `groups` is empty.
std::vector<SweepCase> sweepCases(const std::vector<std::string>& groups);

// The group names, in order.
const std::vector<std::string>& groupNames();

}  // namespace sweep
