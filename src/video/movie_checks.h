#pragma once
// What the trackers refuse to read, as texts for the user; empty when the value is usable.
#include <memory>
#include <string>
#include <string_view>

#include "platform/media/movie_reader.h"
#include "video/track_result.h"

namespace video {

// The recordings are 1280 x 720; the trackers' regions and coordinates assume it.
std::string sizeProblem(int width, int height);
// A nominal frame rate the run can be planned with: a finite number of 1 to 2000 per second.
std::string frameRateProblem(double fps);

// Opens the movie for a tracking run: nullptr with *error when it cannot be read, holds no video
// track, is not 1280 x 720 or states no usable frame rate.
std::unique_ptr<media::MovieReader> openForTracking(const std::string& movie, const media::MovieReader::Options& options,
                                                    std::string* error);

// The end of a run that could not read its movie; logged with the tracker's name.
TrackResult failedRun(std::string_view tracker, std::string why);

}  // namespace video
