#include "video/movie_checks.h"

#include <cmath>

#include "platform/core/log.h"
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

std::unique_ptr<media::MovieReader> openForTracking(const std::string& movie, const media::MovieReader::Options& options,
                                                    std::string* error) {
    std::string why;
    auto reader = media::MovieReader::open(movie, options, &why);
    if (reader && why.empty()) why = sizeProblem(reader->width(), reader->height());
    if (reader && why.empty()) why = frameRateProblem(reader->frameRate());
    if (why.empty()) return reader;
    if (error) *error = why;
    return nullptr;
}

TrackResult failedRun(std::string_view tracker, std::string why) {
    qlog::line(std::string(tracker) + ": " + why);
    TrackResult result;
    result.end = TrackResult::End::failed;
    result.error = std::move(why);
    return result;
}

}  // namespace video
