/*
 * Converts between view angle and field-of-view factor; viewAngleOf reverses fovFactor at zoom 1.
 */
#include "kit/view_angle.h"

#include <cmath>

namespace kit {

double fovFactor(double viewAngleDegrees, double zoom) {
    // Dividing by 360 halves the angle as it converts to radians: 90 degrees gives 2 x tan(pi / 4)
    // = 2.
    const double factor = 2 * std::tan(viewAngleDegrees * M_PI / 360);
    // A zoom of 0 or below counts as 1.
    return zoom > 0 ? factor / zoom : factor;
}

double viewAngleOf(double fovFactor) { return fovFactor > 0 ? std::atan(fovFactor / 2) * 360 / M_PI : 0; }

}  // namespace kit
