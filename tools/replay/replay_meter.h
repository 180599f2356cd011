#pragma once
// The replay tool's meter command: a Duroz I session over a movie.
#include <optional>
#include <string>
#include <vector>

#include "meters/speed_m_set.h"

namespace replay {

struct MeterOptions {
    std::string movie;
    double distance = 0;  // metres
    double hfov = 0;      // degrees
    bool autoReset = false;
    float sensitivity = meters::SpeedMSet{}.sensitivity;  // the settings' slider: a block changes below it
};

// The arguments after "meter"; none with *error set for anything that is not a full, valid line.
std::optional<MeterOptions> parseMeterArguments(const std::vector<std::string>& args, std::string* error);

// Drives a Duroz I session over the movie, every frame searched, and prints one JSON line per
// result to stdout, "speed" in m/s. Returns the exit status; messages go to stderr.
int runMeter(const MeterOptions& options);

}  // namespace replay
