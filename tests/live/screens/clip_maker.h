#pragma once
// Movies for the Live Speed tests: a still, textured scene with a textured block crossing it at a
// known speed, as a camera at a known distance and view angle would film it.
#include <string>
#include <vector>

namespace livetest {

struct Crossing {
    double start = 0;     // seconds: the block's leading edge meets the entry edge
    double speed = 8;     // metres per second; positive = left to right
};

struct ClipSpec {
    double distance = 20;   // metres from the camera to the path
    double viewAngle = 60;  // horizontal, degrees
    double rate = 30;       // frames per second
    double duration = 4;    // seconds
    std::vector<Crossing> crossings = {{0.3, 8}};
    bool mjpeg = true;      // else the writer's usual codec (H.264 where there is an encoder)
    // Another size is scaled to the camera's 1280 x 720 frames. The view angle spans the clip's
    // width, and the block keeps its size and speed in metres.
    int width = 1280;
    int height = 720;
};

// A speed in metres per second as pixels per second of a 1280 wide frame, for the clip's distance
// and view angle.
double pixelsPerSecond(const ClipSpec& spec, double metresPerSecond);

// Writes the movie (MJPEG in a .mov); false with *error set when writing fails.
bool writeClip(const std::string& path, const ClipSpec& spec, std::string* error);

}  // namespace livetest
