/*
 * Picks the camera modes for recording by one pass over the offered formats, and turns a mode's
 * maximum rate and view angle into the rate and field-of-view factor a recording uses.
 */
#include "video/capture_choice.h"

#include <cmath>

namespace video {

VideoFormatChoice chooseVideoFormats(const std::vector<capture::Format>& formats) {
    VideoFormatChoice choice;
    double best = 0;
    for (size_t i = 0; i < formats.size(); ++i) {
        const capture::Format& f = formats[i];
        if (f.width != 1280 || f.height != 720) continue;
        const double rate = f.maxRate();
        // The first 1280 x 720 mode is taken whatever its rate; later ones must beat it.
        if (!choice.fast || rate > best) {
            choice.fast = i;
            best = rate;
        }
        if (!f.binned) choice.reference = i;
    }
    return choice;
}

int frmRateFor(double maxRate) {
    // Limits sit below the nominal rates, so 239.76 still gives 240 and 59.94 gives 60.
    if (maxRate > 220) return 240;
    if (maxRate > 119) return 120;
    if (maxRate > 59) return 60;
    return 30;
}

float setupFovFactor(double fastAngle, std::optional<double> referenceAngle, int fovTested, float fovHD) {
    // Dividing by 360 halves the angle and converts degrees to radians: 60 degrees gives tan 30 =
    // 0.577.
    const float h = static_cast<float>(std::tan(fastAngle * M_PI / 360));
    if (fovTested < 1 || !referenceAngle) return 2 * h;
    const float reference = static_cast<float>(std::tan(*referenceAngle * M_PI / 360));
    return fovHD * h / reference;
}

float recordingFov(float setupFactor, bool zoomed) { return zoomed ? setupFactor / 2 : setupFactor; }

}  // namespace video
