#pragma once
// The parabola fits of a track: a position against the time (the fitted path the blob tracker
// follows and the analysis screen draws) and the path's shape in the picture. Entries whose fitted
// value is not above 0 (nothing found) are left out. Pure functions, safe on any thread.
#include <span>

#include "kit/regression_kit.h"
#include "video/video_records.h"

namespace video {

// "ym" (useY) or "xm" against "time".
kit::curveFit finalRegression(bool useY, std::span<const blobDict> entries);
// "ym" against "xm".
kit::curveFit curveRegression(std::span<const blobDict> entries);

}  // namespace video
