#pragma once
// The one line over the analysis screen's buttons that tells a new user what to do next, with the
// desktop's means: the slider and the arrow keys find the frame, the mouse drags the red rectangle
// and the wheel sizes it.
#include <string>

namespace video {

// Where the user stands in one measurement.
enum class AnalysisStep {
    noInPoint,   // SET IN POINT
    inPointSet,  // START TRACKING, or SET OUT POINT
    tracking,    // the object tracker runs: STOP
    measured,    // RESET, RESULTS, SAVE
    failed,      // the run or the points gave no speed: RESET
};

// The hint for the tracker of `trackingMode` (0 Vision, 1 Original, 2 None) at `step`;
// `pointsKept`: the points are the ones kept from the last visit, set again for the user;
// `minimumTravel`: the pixels across the object must move between the in and out points.
std::string analysisHint(int trackingMode, AnalysisStep step, bool pointsKept, int minimumTravel);

}  // namespace video
