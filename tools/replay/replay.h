#pragma once
// The replay tool's live command: its command line and the run of a Live Speed session over a movie.
#include <optional>
#include <string>
#include <vector>

namespace live {
class LiveSessionObserver;
struct EndedTrack;
}

namespace replay {

struct Options {
    std::string movie;
    double distance = 0;  // metres
    double hfov = 0;      // degrees
    int mode = 0;         // objectType: 0 object, 1 car, 2 human
    int unit = 0;         // speedBtn: 0 m/s, 1 km/h, 2 mph, 3 knot
    bool autoReset = false;
    bool points = false;  // log each ended track's points and what became of it
    int decoderThreads = 0;  // 0: as many as the decoder chooses
};

// None with *error set for anything that is not a full, valid command line.
std::optional<Options> parseArguments(const std::vector<std::string>& args, std::string* error);

// Both commands' usage.
const char* usage();

// Drives a Live Speed session over the movie, lossless and lock-stepped, telling `observer` what
// the session tells its screen. Returns the exit status; messages go to stderr. One run at a time
// in a process: the run installs its own main queue.
int runLive(const Options& options, live::LiveSessionObserver& observer);

// An ended track as one JSON object: its points (time, position), its fit, speed and refusal.
std::string trackLine(const live::EndedTrack& t);

// runLive printing one JSON line per result to stdout (and with `points`, each ended track to
// stderr).
int run(const Options& options);

}  // namespace replay
