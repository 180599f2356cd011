#pragma once
// The in and out points the user marked on a movie, kept in the movie's record (video/movie_record.h)
// under "inPoint" and "outPoint", so that opening the movie again sets them again: each the time of
// its frame (seconds of movie time) and the red rectangle on it (the movie's pixels).
#include <filesystem>
#include <optional>
#include <string>

#include "video/frame_rect.h"

namespace video {

struct MarkedPoint {
    double time = 0;
    FrameRect rect;
    bool operator==(const MarkedPoint&) const = default;
};

struct MarkedPoints {
    MarkedPoint in;
    std::optional<MarkedPoint> out;  // none: the object tracker was started on the in frame
    bool operator==(const MarkedPoints&) const = default;
};

// The points kept with the movie when they fit a movie of `duration` seconds and a picture of
// `frame`: each time within it,
// the out point after the in point, each rectangle's centre inside the frame and its sides positive
// and no larger than the frame. None for a movie without points, or with points that do not fit
// (a record from another movie, or edited by hand).
std::optional<MarkedPoints> readMoviePoints(const std::filesystem::path& movie, double duration, FrameSize frame);
// Keeps them with the movie, replacing the points kept before; false, with the reason, when they
// cannot be written.
bool writeMoviePoints(const std::filesystem::path& movie, const MarkedPoints& points, std::string* error = nullptr);

}  // namespace video
