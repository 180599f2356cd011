#pragma once
// The replay tool's timing command: both timing devices, each on its own movie, lock-stepped in
// one process on a virtual network; the start movie's clock reads `offset` seconds more than the
// finish movie's.
#include <optional>
#include <string>
#include <vector>

#include "meters/speed_r_session.h"

namespace replay {

struct TimingOptions {
    std::string startMovie, finishMovie;
    double offset = 0;     // the start movie's clock minus the finish movie's, seconds (any)
    double distance = 0;   // metres between the two lines
    int unit = 0;          // index of the unit table: m/s, km/h, mph, knot, s
    bool autoReset = false;
    float sensitivity = meters::kDefaultSensitivity;  // both devices' trigger threshold
    int decoderThreads = 0;  // 0: as many as the decoder chooses
};

// `args` without the command name. None with *error set for anything that is not a full, valid
// command line.
std::optional<TimingOptions> parseTimingArguments(const std::vector<std::string>& args, std::string* error);

// What came of a run. Times are on the finish movie's clock.
struct TimingRun {
    int status = 0;  // 0, or 1 with the reason on stderr
    std::vector<meters::TimingResult> results;
    int startTriggers = 0, finishTriggers = 0;  // every trigger, armed or not
    std::vector<std::string> finishInfo;         // each new text of the finish device's info label
};

// Synchronises the two devices, arms them and plays both movies through them in the order of
// their times. Messages go to stderr.
TimingRun measureTiming(const TimingOptions& options);

// measureTiming, with one JSON line per result on stdout; the exit status.
int runTiming(const TimingOptions& options);

}  // namespace replay
