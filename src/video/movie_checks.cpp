/*
 * Checks whether a movie can be tracked and words the reason for the user when it cannot. The
 * check functions return an empty string for a usable value, so callers chain them and stop at the
 * first text. measurableProblem applies them to a probed header, openForTracking to an opened
 * reader, and failedRun wraps a reason in a failed TrackResult.
 */
#include "video/movie_checks.h"

#include <cctype>
#include <cmath>

#include "platform/core/log.h"
#include "platform/text/plain_number.h"
#include "video/video_records.h"

namespace video {

std::string sizeProblem(int width, int height) {
    const std::string size = std::to_string(width) + " x " + std::to_string(height) + " pixels";
    // Too small is tested before too large, so a 16 x 9000 picture is reported as too small.
    if (width < kMinFrameSide || height < kMinFrameSide)
        return "The movie's picture is " + size + ", too small to follow an object across (at least " +
               std::to_string(kMinFrameSide) + " pixels on each side are needed).";
    if (width > kMaxFrameSide || height > kMaxFrameSide)
        return "The movie's picture is " + size + ", larger than the " + std::to_string(kMaxFrameSide) +
               " pixels on each side that can be measured.";
    return {};
}

std::string frameRateProblem(double fps) {
    // Both bounds are included: 1 and 2000 pass, 0.5 does not.
    if (std::isfinite(fps) && fps >= 1 && fps <= 2000) return {};
    return "The movie states no usable frame rate (" + text::writeNumber(fps) + " frames per second).";
}

std::string measurableProblem(const media::MovieProbe& movie) {
    // The order decides which reason the user reads: a file without pictures is not blamed for its
    // size or rate.
    if (movie.videoTracks == 0) return "The file holds no pictures.";
    if (std::string why = sizeProblem(movie.width, movie.height); !why.empty()) return why;
    if (std::string why = frameRateProblem(movie.frameRate); !why.empty()) return why;
    if (!(std::isfinite(movie.duration) && movie.duration > 0)) return "The movie has no length.";
    return {};
}

std::string frameSizeChanged(FrameSize movie, int width, int height, double time) {
    // Width and height are compared separately, so a turn from 1280 x 720 to 720 x 1280 counts as
    // a change.
    if (width == movie.width && height == movie.height) return {};
    return "The movie's picture changes size at " + text::writeNumber(time) + " s (" + std::to_string(width) + " x " +
           std::to_string(height) + " pixels where it began at " + std::to_string(movie.width) + " x " +
           std::to_string(movie.height) + ").";
}

std::unique_ptr<media::MovieReader> openForTracking(const std::string& movie, const media::MovieReader::Options& options,
                                                    std::string* error) {
    std::string why;
    auto reader = media::MovieReader::open(movie, options, &why);
    // These checks run only on a reader that opened without a complaint, so the first reason found
    // is the one reported.
    if (reader && why.empty()) why = sizeProblem(reader->width(), reader->height());
    if (reader && why.empty()) why = frameRateProblem(reader->frameRate());
    // The text decides, not the pointer: a reader that came with a reason is released on return
    // and the caller gets nullptr.
    if (why.empty()) return reader;
    if (error) *error = why;
    return nullptr;
}

std::string frameTimesProblem(std::span<const double> times) {
    // Counting is enough because the caller passes distinct times; repeated ones would slip
    // through here.
    if (times.size() >= 2) return {};
    return "The movie's frames carry no usable times: every frame says " +
           text::writeNumber(times.empty() ? 0.0 : times.front()) + " s, so none lies apart from another.";
}

std::string endsEarlyNotice(const std::string& why) {
    std::string words = why;
    // toupper is undefined for negative values other than EOF, hence the cast to unsigned char
    // first.
    if (!words.empty()) words[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(words[0])));
    return words + ". The frames before that can be measured; none after it.";
}

TrackResult failedRun(std::string_view tracker, std::string why) {
    // Logged before the reason is moved into the result, which leaves why unspecified.
    qlog::line(std::string(tracker) + ": " + why);
    TrackResult result;
    result.end = TrackResult::End::failed;
    result.error = std::move(why);
    return result;
}

}  // namespace video
