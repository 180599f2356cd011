#include "video/movie_checks.h"

#include <cmath>

#include "platform/text/plain_number.h"
#include "video/video_records.h"

namespace video {

std::string sizeProblem(int width, int height) {
    if (width == kFrameWidth && height == kFrameHeight) return {};
    return "The movie is " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels; only 1280 x 720 movies can be tracked.";
}

std::string frameRateProblem(double fps) {
    if (std::isfinite(fps) && fps >= 1 && fps <= 2000) return {};
    return "The movie states no usable frame rate (" + text::writeNumber(fps) + " frames per second).";
}

}  // namespace video
