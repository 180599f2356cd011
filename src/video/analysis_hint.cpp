/*
 * Builds the hint as the tracker's name, a colon and a sentence picked by the step, worded for
 * mode 0 or for the modes where the user marks both points by hand.
 */
#include "video/analysis_hint.h"

#include "video/setup_speed_v_form.h"

namespace video {

namespace {

constexpr const char* kFrameKeys = "(slider, \u2190 \u2192 keys)";
constexpr const char* kWheel = "size it with the wheel (Shift: width, Ctrl: height)";

}  // namespace

std::string analysisHint(int trackingMode, AnalysisStep step, bool pointsKept, int minimumTravel) {
    const bool vision = trackingMode == 0, points = trackingMode == 2;
    // A mode outside the table takes the first name, so the index stays within kTrackerNames; the
    // test for above 0 comes before the cast, which would turn a negative mode into a huge index.
    const size_t name = trackingMode > 0 && trackingMode < int(kTrackerNames.size()) ? size_t(trackingMode) : 0;
    const std::string tracker = std::string(kTrackerNames[name]) + ": ";
    switch (step) {
        case AnalysisStep::noInPoint:
            return tracker + "find the object's first frame in view " + kFrameKeys + ", drag the red rectangle " +
                   (vision ? "around it, " : "onto its middle, ") + kWheel + ", then SET IN POINT.";
        case AnalysisStep::inPointSet:
            // Kept points are tested before the mode, because nothing is left to drag or step to:
            // the modes then differ only in the button that measures.
            if (pointsKept)
                return tracker + "the points of your last visit are set again. " +
                       (vision ? "START TRACKING" : "SET OUT POINT") + " measures, RESET marks new ones.";
            if (vision)
                return tracker + "go to the last frame to measure " + kFrameKeys +
                       ", then START TRACKING (on the in frame it tracks to the end).";
            // The distance is the caller's number, so it has to be the one the out point is
            // checked against: 150 reads "over 150 pixels on".
            return tracker + "go to a later frame with the object still in view " + kFrameKeys +
                   ", drag the rectangle onto its middle again (over " + std::to_string(minimumTravel) +
                   " pixels on), then SET OUT POINT.";
        case AnalysisStep::tracking:
            return tracker + (vision ? "tracking; STOP ends it with the frames tracked so far."
                                     : "tracking between the in and out points.");
        case AnalysisStep::failed:
            return tracker + "no speed. RESET and mark again: " +
                   (vision ? "draw the rectangle close around the object, on a frame where it stands out; "
                           : "put the points on the object's middle, further apart; ") +
                   "or choose another tracker in SET UP.";
        case AnalysisStep::measured:
            // Mode 2 gets no mention of RESULTS and its graphs.
            return tracker + (points ? "measured. " : "measured. RESULTS shows the graphs, ") +
                   "RESET marks new points, SET UP changes the distance or the tracker.";
    }
    // Each step returns above, so only a value outside the enumeration gets here, with an empty
    // hint. Without a default case, compilers can warn when a new step has no text.
    return {};
}

}  // namespace video
