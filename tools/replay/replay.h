#pragma once
// The replay tool's live command: its command line and the run of a Live Speed session over a movie.
#include <optional>
#include <string>
#include <vector>

namespace replay {

struct Options {
    std::string movie;
    double distance = 0;  // metres
    double hfov = 0;      // degrees
    int mode = 0;         // objectType: 0 object, 1 car, 2 human
    int unit = 0;         // speedBtn: 0 m/s, 1 km/h, 2 mph, 3 knot
    bool autoReset = false;
};

// None with *error set for anything that is not a full, valid command line.
std::optional<Options> parseArguments(const std::vector<std::string>& args, std::string* error);

// Both commands' usage.
const char* usage();

// Drives a Live Speed session over the movie and prints one JSON line per result to
// stdout. Returns the exit status; messages go to stderr.
int run(const Options& options);

}  // namespace replay
