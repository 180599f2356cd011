/*
 * Supplies the texts of the video mode's tour and hands them to the pager base class in one go, at
 * construction. The pages follow the order of the work: placing the camera, finding the distance,
 * recording, marking the object, choosing a tracker, reading the results. The class adds no state
 * of its own.
 */
#include "video/screens/tour_speed_v.h"

namespace video {

namespace {

// Each entry is a page title followed by its body. The button captions and the tracker names in
// the texts are plain copies: 'Vision', 'Original' and 'None' repeat kTrackerNames, so a rename
// there has to be repeated here by hand.
std::vector<kit::TourPage> videoTourPages() {
    return {
        {QStringLiteral("Measure speed from a video"),
         QStringLiteral("Record a short video of the moving object, mark it, and Quorvex follows it frame by frame "
                        "and gives its speed, acceleration and path.")},
        {QStringLiteral("Stand beside the path"),
         QStringLiteral("Place the camera so that the object crosses the picture from side to side, square to "
                        "the line of sight. Keep the camera still, on a stand if you can.")},
        {QStringLiteral("Know the distance"),
         QStringLiteral("The speed needs the distance from the camera to the object's path. Measure it with a "
                        "tape or one of the distance tools, or from the size of the object on a frame.")},
        {QStringLiteral("Record"),
         QStringLiteral("START RECORDING a moment before the object enters the picture and STOP RECORDING once it "
                        "has left. The camera films at its highest frame rate with short shutter times.")},
        {QStringLiteral("Mark the object"),
         QStringLiteral("Step to a frame where the object is in view (the slider, the arrow keys) and fit the red "
                        "rectangle around it: drag it with the mouse, size it with the wheel. Set the in and out "
                        "points around the part of the path to measure.")},
        {QStringLiteral("Choose the tracker"),
         QStringLiteral("'Vision' follows most objects. 'Original' suits small, fast objects. 'None' takes only "
                        "the in and out points. Choose it under Tracking mode in the settings.")},
        {QStringLiteral("Results and saved videos"),
         QStringLiteral("Read speed, acceleration and angles, look at the graphs and export the tracked points. "
                        "Save a video to analyse it again later from the list of saved videos.")},
    };
}

}  // namespace

// The pages come from a free function because the base is constructed before any member of this
// class could hold them.
tourSpeedV::tourSpeedV() : kit::TourPager(videoTourPages()) { setWindowTitle(QStringLiteral("Tour")); }

}  // namespace video
