#pragma once
// The replay tool's video command: one measurement of a movie with the analysis session the screen uses.
#include <optional>
#include <string>
#include <vector>

#include "video/analyze_points.h"
#include "video/video_analysis.h"

namespace replay {

struct VideoOptions {
    std::string movie;
    double distance = 0;  // metres
    double hfov = 0;      // degrees
    int tracker = 0;      // trackingMode: 0 object, 1 blob, 2 points
    double in = 0, out = 0;  // seconds on the movie's timeline
    video::FrameRect box;    // the rectangle at the in point, the movie's pixels
    std::optional<video::FrameRect> boxOut;  // and at the out point
    std::optional<double> captureFps;        // the rate a slow-motion movie was filmed at
};

// `args` without the command name. None with *error set for anything that is not a full, valid
// command line.
std::optional<VideoOptions> parseVideoArguments(const std::vector<std::string>& args, std::string* error);

// What one measurement came to: the session's result (accepted or refused) and its alerts, or
// `error` when the movie could not be measured at all.
struct VideoMeasurement {
    std::optional<video::AnalysisResult> result;
    std::vector<std::string> alerts;  // "title: message", in the order they came
    std::string error;
};

// Drives an analysis session over the movie: in point, out point, run, lock-stepped with a manual
// main queue in a work folder of its own (see work_folder.h). Prints nothing.
VideoMeasurement measureVideo(const VideoOptions& options);

// measureVideo, with the result record printed as one JSON line to stdout. Returns the exit status;
// messages go to stderr.
int runVideo(const VideoOptions& options);

}  // namespace replay
