#pragma once
// Small movies generated for the media tests. Every frame carries its index as a bar code across
// its top, so a test can tell which frame it was handed, however lossy the codec.
#include <string>
#include <vector>

#include "platform/image/bgra_image.h"
#include "platform/image/frame.h"
#include "platform/media/movie_writer.h"

namespace fixtures {

constexpr int kWidth = 320, kHeight = 240;

image::FramePtr codedFrame(int index, double time, int width = kWidth, int height = kHeight);
int indexOf(const image::BgraImage& picture);  // -1 when no code can be read
int indexOf(const image::Frame& frame);

// Writes frames 0, 1, 2, ... at the given times; fails the test on any error.
void writeMovie(const std::string& path, const std::vector<double>& times,
                media::MovieWriter::Codec codec = media::MovieWriter::Codec::automatic, double frameRate = 30);

// A movie with two video tracks, and one with a sound track only (written with FFmpeg directly).
void writeTwoTrackMovie(const std::string& path);
void writeSoundOnlyMovie(const std::string& path);
// MJPEG of any size (odd ones too), frames 0 .. count-1 at 30 frames per second: luma as codedFrame,
// every chroma sample kCb / kCr, full range, chroma at half width and at half or full height.
constexpr int kCb = 60, kCr = 200;
enum class Subsampling { yuv420, yuv422 };
// `lies` makes the movie misstate itself the way damaged or badly made files do.
struct MovieLies {
    // Each frame's stamped time in seconds, equal or falling ones allowed (then the path must end in
    // ".mkv": a QuickTime movie cannot hold them); empty: n / statedRate.
    std::vector<double> times;
    bool indexFirst = false;  // the index before the pictures, so that a cut movie still opens
    int statedRate = 30;      // frames per second the movie says it has
};
void writeSizedMovie(const std::string& path, int width, int height, int count, Subsampling subsampling,
                     const MovieLies& lies = {});
// H.264 with B-frames (decode order differs from presentation order), key frames every 15 frames,
// `count` coded frames at 30 frames per second.
void writeReorderedMovie(const std::string& path, int count);

std::vector<double> evenTimes(int count, double rate, double first = 0);

}  // namespace fixtures
