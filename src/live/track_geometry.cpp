#include "live/track_geometry.h"

#include <algorithm>
#include <cmath>

namespace live {

Rect entryCrop(trackingMode mode, bool fromRight) {
    const Size zone = zoneSizeFor(mode);
    return {fromRight ? 1 - zone.width : 0.0, (1 - zone.height) / 2, zone.width, zone.height};
}

CropPrediction predictCropFor(const std::vector<TrackPoint>& points, trackingMode mode, bool fromRight,
                              double distance, double elapsed) {
    const Size zone = zoneSizeFor(mode);
    double centre;
    if (points.size() < 3) {
        const double moved = 10 * elapsed / distance;
        centre = fromRight ? 1 - moved : moved;
    } else {
        double st = 0, sp = 0, stt = 0, stp = 0;
        const double n = static_cast<double>(points.size());
        for (const auto& p : points) {
            const double pos = framePosition(p);
            st += p.time;
            sp += pos;
            stt += p.time * p.time;
            stp += p.time * pos;
        }
        const double z = n * stt - st * st;
        const double slope = z > 1e-12 * n * stt ? (n * stp - st * sp) / z : std::nan("");
        const double intercept = sp / n - slope * st / n;
        centre = slope * elapsed + intercept;
    }
    CropPrediction p;
    p.centre = centre;
    double left = centre - zone.width / 2;
    if (!std::isfinite(left)) left = fromRight ? -1.0 : 2.0;
    // The motion detector's crop starts at a whole column of its 32.
    if (mode == trackingMode::object) left = std::trunc(left * 32) / 32;
    p.left = left;
    p.outside = fromRight ? left < 0 : left > 1 - zone.width;
    p.crop = {std::clamp(left, 0.0, 1 - zone.width), (1 - zone.height) / 2, zone.width, zone.height};
    return p;
}

bool reachesFarEdge(const Rect& crop, double pos, bool fromRight) {
    const double left = crop.x + pos * crop.width;
    return fromRight ? left <= 0.05 : left + crop.width / 12 >= 0.95;
}

}  // namespace live
