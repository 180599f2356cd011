#pragma once
// Shows single frames of a movie: seek to the frame that covers a time, step a number of frames
// forward or back. The current time is always the shown frame's presentation time. Used from one
// thread.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/image/bgra_image.h"

namespace media {

class FramePlayer {
public:
    // Opens the first video track and shows its first frame. nullptr with a clear text in *error
    // when the file cannot be read, holds no video track or no decodable frame.
    static std::unique_ptr<FramePlayer> open(const std::string& path, std::string* error = nullptr);
    ~FramePlayer();
    FramePlayer(const FramePlayer&) = delete;
    FramePlayer& operator=(const FramePlayer&) = delete;

    // Shows the last frame whose time is at or before t (the first frame for an earlier t).
    // False, with the shown frame unchanged and the reason in *error, when that frame cannot be
    // decoded.
    bool seek(double t, std::string* error = nullptr);
    // Moves n frames (negative: back), stopping at the first and the last frame. False when it
    // cannot move at all in that direction or the frame cannot be decoded (the reason in *error).
    bool step(int n, std::string* error = nullptr);
    bool canStep(int n) const;

    double currentTime() const;  // presentation time of the shown frame
    int currentIndex() const;    // its place among frameTimes()
    const image::BgraImage& image() const;  // the shown frame
    const std::vector<double>& frameTimes() const;  // every frame's time, in presentation order

    int width() const;
    int height() const;
    double frameRate() const;  // nominal
    double duration() const;   // seconds
    // Words for a movie cut short, whose frames stop well before the length it states (the frames
    // before the cut play); empty for one that is whole.
    std::string endsEarly() const;
    // Frames decoded since opening, shown or not: what a seek or step cost.
    long decodedFrames() const;

    struct Impl;

private:
    explicit FramePlayer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace media
