/*
 * Places the crop in which the object is looked for, first at the entry edge and then where its
 * motion should have taken it, and tells when a position nears the far edge. Positions are
 * fractions of the width, and fromRight swaps the edges.
 */
#include "live/track_geometry.h"

#include <algorithm>
#include <cmath>

#include "kit/line_fit.h"

namespace live {

Rect entryCrop(trackingMode mode, bool fromRight) {
    const Size zone = zoneSizeFor(mode);
    return {fromRight ? 1 - zone.width : 0.0, (1 - zone.height) / 2, zone.width, zone.height};
}

CropPrediction predictCropFor(const std::vector<TrackPoint>& points, trackingMode mode, bool fromRight,
                              double distance, double elapsed) {
    const Size zone = zoneSizeFor(mode);
    double centre;
    // Object mode's first points are seen to move on (its entry candidates), so two give a line.
    if (points.size() < (mode == trackingMode::object ? 2u : 3u)) {
        // Too few points for a line, so a fixed pace is assumed: distance 20 and elapsed 0.5 give
        // 0.25.
        const double moved = 10 * elapsed / distance;
        centre = fromRight ? 1 - moved : moved;
    } else {
        kit::LineSums sums;
        for (const auto& p : points) sums.add(p.time, framePosition(p));
        const kit::Line line = sums.fit();
        centre = line.b * elapsed + line.c;
    }
    CropPrediction p;
    p.centre = centre;
    double left = centre - zone.width / 2;
    // A zero distance can end here; the value lies past the far edge, so outside becomes true.
    if (!std::isfinite(left)) left = fromRight ? -1.0 : 2.0;
    // The motion detector's crop starts at a whole column of its 32.
    if (mode == trackingMode::object) left = std::trunc(left * 32) / 32;
    p.left = left;
    // Tested before clamping, which would hide that the crop has left the picture.
    p.outside = fromRight ? left < 0 : left > 1 - zone.width;
    p.crop = {std::clamp(left, 0.0, 1 - zone.width), (1 - zone.height) / 2, zone.width, zone.height};
    return p;
}

bool reachesFarEdge(const Rect& crop, double pos, bool fromRight) {
    const double left = crop.x + pos * crop.width;
    return fromRight ? left <= 0.05 : left + crop.width / 12 >= 0.95;
}

}  // namespace live
