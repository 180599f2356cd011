#pragma once
// The replay tool's timing command: both timing devices, each on its own movie, lock-stepped in
// one process on a virtual network; the start movie's clock reads `offset` seconds more than the
// finish movie's.
#include <optional>
#include <string>
#include <vector>

namespace replay {

struct TimingOptions {
    std::string startMovie, finishMovie;
    double offset = 0;     // the start movie's clock minus the finish movie's, seconds
    double distance = 0;   // metres between the two lines
    int unit = 0;          // index of the unit table: m/s, km/h, mph, knot, s
    bool autoReset = false;
};

// `args` without the command name. None with *error set for anything that is not a full, valid
// command line.
std::optional<TimingOptions> parseTimingArguments(const std::vector<std::string>& args, std::string* error);

// Synchronises the two devices, arms them and plays both movies through them in the order of
// their times; prints one JSON line per result to stdout. Returns the exit status; messages go to
// stderr.
int runTiming(const TimingOptions& options);

}  // namespace replay
