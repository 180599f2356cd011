#pragma once
// Generated 1280 x 720 movies of one object crossing a still, textured scene at a known speed.
#include <string>

namespace videotest {

enum class Shape { disc, box };

struct SpeedClip {
    double rate = 240;      // frames per second
    double seconds = 2;     // length
    double speed = 480;     // pixels per second; negative: right to left
    double startX = 100;    // the object's centre at time 0
    double y = 360;         // its centre row
    int size = 48;          // the disc's diameter, the box's side
    Shape shape = Shape::disc;
    bool h264 = false;      // as a recording is coded (where the encoder exists); else MJPEG

    double xAt(double t) const { return startX + speed * t; }
};

// Writes the clip (every frame at i / rate); false with *error when writing fails.
bool writeSpeedClip(const std::string& path, const SpeedClip& clip, std::string* error = nullptr);

}  // namespace videotest
