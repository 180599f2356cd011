#pragma once
// Generated movies of something crossing a still, textured scene at a known speed, for the tests and
// benchmarks that measure speeds from movies. Two subjects: a chequered block crossing the whole
// picture as a camera at a known distance and view angle would film it (what Live Speed measures),
// and one marked disc or box moving a known number of pixels a second (what the video mode's
// trackers follow).
#include <string>
#include <vector>

namespace clips {

struct Crossing {
    double start = 0;  // seconds: the block's leading edge meets the entry edge
    double speed = 8;  // metres per second; positive = left to right
};

struct BlockClip {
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
    // Frames a camera dropped, as a pattern repeated over the clip: frame i is left out of the movie
    // (its time stays a gap) when dropped[i % size] is true. Empty: every frame is there.
    std::vector<bool> dropped;
};

// A speed in metres per second as pixels per second of a 1280 wide frame, for the clip's distance
// and view angle.
double pixelsPerSecond(const BlockClip& clip, double metresPerSecond);

// Writes the movie (MJPEG in a .mov); false with *error set when writing fails.
bool writeBlockClip(const std::string& path, const BlockClip& clip, std::string* error);

enum class Shape { disc, box };

// 1280 x 720 unless told otherwise.
struct SpeedClip {
    double rate = 240;      // frames per second
    double seconds = 2;     // length
    double speed = 480;     // pixels per second; negative: right to left
    double startX = 100;    // the object's centre at time 0
    double y = 360;         // its centre row
    int size = 48;          // the disc's diameter, the box's side
    int length = 0;         // the box's length along its path; 0: as long as it is high
    Shape shape = Shape::disc;
    bool h264 = false;      // as a recording is coded (where the encoder exists); else MJPEG
    // The picture's size; positions, sizes and speeds are in its pixels.
    int width = 1280;
    int height = 720;
    unsigned seed = 0;      // the faint grain's pattern (scene 0): each seed its own
    // The still scene: 0 is a faint grain; any other seed gives a textured scene of its own (grain
    // size, contrast, brightness and colour) with `posts` plain upright posts across it.
    int sceneSeed = 0;
    int posts = 0;
    // A light on 50 Hz mains: the brightness swings by this fraction at 100 Hz; 0 is a steady light.
    double flicker = 0;
    // A busy scene as real footage has it, in place of the textured one (sceneSeed picks it): colour
    // noise, `posts` narrow upright posts (6 to 20 px) in strong colours and a dark upright band; the
    // object dark with a light seam, sensor noise on every frame and the object blurred over
    // `exposure` seconds.
    bool busy = false;
    double exposure = 0;    // seconds the shutter is open, centred on the frame's time; 0: sharp
    int quality = 85;       // the writer's quality (76: H.264 at a constant rate factor of about 20)

    double xAt(double t) const { return startX + speed * t; }
    // Half the object's extent along its path.
    double halfLength() const { return (shape == Shape::box && length > 0 ? length : size) / 2.0; }
};

// A file name (without folder) that carries every parameter of the clip, ".mov" at its end.
std::string clipFileName(const SpeedClip& clip);

// Writes the clip (every frame at i / rate); false with *error when writing fails.
bool writeSpeedClip(const std::string& path, const SpeedClip& clip, std::string* error = nullptr);

}  // namespace clips
