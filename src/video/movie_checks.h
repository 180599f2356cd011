#pragma once
// What the trackers refuse to read, as texts for the user; empty when the value is usable.
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/media/movie_probe.h"
#include "platform/media/movie_reader.h"
#include "video/frame_rect.h"
#include "video/track_result.h"

namespace video {

// A picture of any shape from kMinFrameSide to kMaxFrameSide pixels on each side can be measured:
// smaller leaves no room to follow an object across, larger is no movie any camera makes.
inline constexpr int kMinFrameSide = 32;
inline constexpr int kMaxFrameSide = 8192;
std::string sizeProblem(int width, int height);
// A nominal frame rate the run can be planned with: a finite number of 1 to 2000 per second.
std::string frameRateProblem(double fps);
// What makes a movie one that cannot be measured, from its header: no pictures, a picture size or
// frame rate above, no length. Empty for a movie that can be.
std::string measurableProblem(const media::MovieProbe& movie);

// A frame of another size than the movie's stops a run.
std::string frameSizeChanged(FrameSize movie, int width, int height, double time);

// Opens the movie for a tracking run: nullptr with *error when it cannot be read, holds no video
// track, has a picture size that cannot be measured or states no usable frame rate.
std::unique_ptr<media::MovieReader> openForTracking(const std::string& movie, const media::MovieReader::Options& options,
                                                    std::string* error);

// A movie's frames that all carry one time (or a single frame) cannot be measured: no two of
// them lie apart in time. Empty for frames at two times or more; `times` ascending, distinct.
std::string frameTimesProblem(std::span<const double> times);
// What the user reads about a movie cut short, from the media layer's `why`: the frames before the
// cut are measured as any others.
std::string endsEarlyNotice(const std::string& why);

// The end of a run that could not read its movie; logged with the tracker's name.
TrackResult failedRun(std::string_view tracker, std::string why);

}  // namespace video
