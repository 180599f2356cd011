#pragma once
// Whether a track can carry a speed: the entries with an object have to move on along their way of
// travel, and lie on one smooth path in time closely enough that the speed in the middle of the run
// is known within a small part of itself. Pure functions, safe on any thread.
#include <span>

#include "video/video_records.h"

namespace video {

// The largest standard error of the mid-run speed, as a part of that speed, that is still shown.
inline constexpr double kMaxTrackSpeedUncertainty = 0.0025;

enum class TrackProblem {
    none,
    backwards,  // an entry lies behind the one before it, against the way of travel
    notInLine,  // the entries stray from one smooth path: the speed is not known well enough
};

// `found`: the entries with an object, in time order, at least 4 of them.
TrackProblem trackProblem(std::span<const blobDict> found);

// The standard error of the speed at the middle of the run over that speed, from least-squares
// parabolas of x and y against time; infinite when it cannot be told (fewer than 4 entries, no
// motion).
double midSpeedUncertainty(std::span<const blobDict> found);

}  // namespace video
