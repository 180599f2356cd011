/*
 * Holds the fixed text of a seven-page tour and passes it to the shared pager it derives from. The
 * constructor builds the page list, gives it to the base class and then titles the window; no
 * state of its own is kept here.
 */
#include "meters/screens/tour_speed_m.h"

namespace meters {

namespace {

// Pages are listed in the order they are handed to the pager, each as a heading followed by its
// body. The body pieces are adjacent literals that the compiler joins without a separator, so
// every piece but the last must end in its own space or two words run together.
std::vector<kit::TourPage> meterTourPages() {
    return {
        {QStringLiteral("Measure speed as it passes"),
         QStringLiteral("Duroz I watches a grid of blocks at the edge where the object comes in, follows it across "
                        "the picture and gives its speed the moment it has passed.")},
        {QStringLiteral("Stand beside the path"),
         QStringLiteral("Place the camera so that the object crosses the picture from side to side, square to the "
                        "line of sight. Keep the camera still and the background calm.")},
        {QStringLiteral("Know the distance"),
         QStringLiteral("The speed needs the distance from the camera to the object's path. Type it in the "
                        "settings, measure it with a distance tool, or take it from the object's size on a "
                        "snapshot.")},
        {QStringLiteral("Choose the direction"),
         QStringLiteral("In the settings, say where the object comes from: the left, the right, or either side. "
                        "The entry zone flashes when something moves in it.")},
        {QStringLiteral("Set the sensitivity"),
         QStringLiteral("Raise the sensitivity if the object passes without a flash of the entry zone; lower it "
                        "if the background or a shaking camera starts measurements on their own.")},
        {QStringLiteral("Measure"),
         QStringLiteral("Press START and let the object cross. The speed shows in large figures, is spoken if you "
                        "wish, is stamped onto a snapshot and kept in the log.")},
        {QStringLiteral("Results, remote camera and watch"),
         QStringLiteral("Look at the fit and the log under Results and export the log. A second computer on "
                        "Remote Cam takes a still of each measured object, and a watch companion can start a "
                        "measurement and read its speed.")},
    };
}

}  // namespace

// The list has to come from a free function: the base is constructed before anything that belongs
// to this class exists. The title is set in the body, once the base widget is complete.
tourSpeedM::tourSpeedM() : kit::TourPager(meterTourPages()) { setWindowTitle(QStringLiteral("Tour")); }

}  // namespace meters
