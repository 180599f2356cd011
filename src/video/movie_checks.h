#pragma once
// What the trackers refuse to read, as texts for the user; empty when the value is usable.
#include <string>

namespace video {

// The recordings are 1280 x 720; the trackers' regions and coordinates assume it.
std::string sizeProblem(int width, int height);
// A nominal frame rate the run can be planned with: a finite number of 1 to 2000 per second.
std::string frameRateProblem(double fps);

}  // namespace video
