#pragma once
// The stadimetric range finder's arithmetic: an object of known size between two arrows on a
// zoomed picture of known view angle.
#include <optional>
#include <vector>

#include "platform/capture/format.h"

namespace distance {

// The distance in the unit of the size: size x zoom / ((x2 - x1) / screenWidth x camFov). None
// without a view angle (camFov not above 0), with the arrows at one x or crossed (the right
// arrow left of the left one measures nothing), or for a result that is not finite.
std::optional<float> stadiaDistance(float size, double zoom, double x1, double x2, int screenWidth, float camFov);

// The widest of a camera's formats (the first of equally wide ones) and its view-angle factor,
// 2 x tan(half the horizontal view angle). Width 0 and factor 0 without formats.
struct WidestFormat {
    int width = 0;
    float camFov = 0;
};
WidestFormat widestFormat(const std::vector<capture::Format>& formats);

// The zoom slider's maximum (the slider's value is log10 of the zoom) for the widest format.
float sliderMaximum(int largestWidth, float current);

}  // namespace distance
