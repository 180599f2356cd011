/*
 * Turns a caliper laid over a movie frame into a distance, then into display text and a record to
 * store. The factor from measureDistUnit runs through these functions, where inFeet picks inches
 * and feet or centimetres and metres. A typed size becomes metres before it serves as the insize
 * of caliperDistance, whose result measuredDistDictV rounds to what the user saw. No state is kept
 * between calls.
 */
#include "video/measure_dist_v_calc.h"

#include <algorithm>
#include <cmath>

#include "kit/number_texts.h"
#include "kit/dist_dict.h"
#include "kit/distance_range.h"
#include "kit/measure_geometry.h"
#include "platform/text/leading_number.h"
#include "platform/text/plain_number.h"

namespace video {

float measureDistUnit(const std::optional<store::Value>& distDict) {
    const auto fields = kit::readDistDictLeading(distDict);
    return fields ? static_cast<float>(fields->metresPerUnit) : 1.0f;
}

float typedSizeMetres(std::string_view typed, float distUnit) {
    std::string text(typed);
    // "2,9" has to become "2.9" here; in feet that is then 2.9 * 2.54 / 100 = 0.07366 m.
    std::replace(text.begin(), text.end(), ',', '.');
    const double v = text::leadingNumber(text).value_or(0);
    // Written as a negation so that NaN also ends as 0.
    if (!(v > 0)) return 0;
    return static_cast<float>(inFeet(distUnit) ? v * 2.54 / 100 : v / 100);
}

std::string sizeFieldText(const SizeObject& object, float distUnit) {
    return kit::deciMal(inFeet(distUnit) ? object.centimetres / 2.54f : object.centimetres, 1);
}

std::optional<double> caliperDistance(float insize, int zoom, float currFov, float caliper, float distUnit,
                                      int frameWidth) {
    // The field of view spans the frame's width, shown frameWidth x zoom points wide.
    const double shownWidth = static_cast<double>(frameWidth) * zoom;
    const auto distance = kit::measuredDistance(kFrameWidth, shownWidth, insize, caliper, currFov);
    if (!distance || !(distUnit > 0)) return std::nullopt;
    // The measured distance is in metres, so dividing by metres per unit gives the user's unit.
    const double inUnit = *distance / distUnit;
    if (!std::isfinite(inUnit) || !(inUnit > 0)) return std::nullopt;
    return inUnit;
}

std::string distanceText(double distance, float distUnit) {
    return kit::formatNumber(2, distance) + (inFeet(distUnit) ? " ft" : " m");
}

std::optional<store::Dictionary> measuredDistDictV(double distance, float distUnit) {
    if (!std::isfinite(distance)) return std::nullopt;
    // Going through the two-decimal text keeps the record equal to the display: 12.3456 is stored
    // as 12.35.
    const double shown = text::readDouble(text::writeFixed(distance, 2)).value_or(0);
    // The range check is made in metres, on the rounded value.
    if (!kit::isUsableDistance(shown * distUnit)) return std::nullopt;
    return kit::distDictNumberFactor(static_cast<float>(shown), 0, distUnit);
}

FrameRect measureFrame(double width, double height, const std::optional<MidPos>& midPos, int zoom, FrameSize frame) {
    const double cx = midPos ? midPos->xm : frame.width / 2.0, cy = midPos ? midPos->ym : frame.height / 2.0;
    // The object lies cx * zoom from the picture's left edge: at width 400, cx 100 and zoom 2, x
    // is 200 - 200 = 0.
    return {width / 2 - cx * zoom, height / 2 - cy * zoom - 20, static_cast<double>(frame.width) * zoom,
            static_cast<double>(frame.height) * zoom};
}

float firstCaliper(const std::optional<MidPos>& midPos) {
    const double size = midPos ? midPos->size : 0;
    return size > 0 && std::isfinite(size) ? static_cast<float>(size) : kDefaultCaliper;
}

}  // namespace video
