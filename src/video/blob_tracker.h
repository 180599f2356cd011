#pragma once
// The frame-difference blob tracker: follows a moving object through a 240 x 240 search box that
// moves along a parabola fitted to the positions found so far, anchored at the out point.
#include <atomic>
#include <optional>
#include <string>

#include "platform/image/bgra_image.h"
#include "video/track_result.h"

namespace video {

struct BlobRunInput {
    std::string movie;          // path
    double inTime = 0;          // the frame just before the first frame measured, movie seconds
    double outTime = 0;         // the out point
    int startX = 0, startY = 0; // the object's centre at the in point, frame pixels
    int stopX = 0, stopY = 0;   // and at the out point
    int startW = 0;             // width of the rectangle drawn at the in point
    FrameSize frame;            // the movie's picture (readMovie takes it from the movie)
};

// The run's numbers, fixed at its start.
struct BlobPlan {
    static constexpr int W = 240;  // search box side
    double d = 0;                  // out - in, seconds
    int u = 0;                     // index of the last frame; frames run from -1 (the in frame)
    int dx1 = 0, dy1 = 0;          // estimated motion per frame
    int step = 1;                  // every step-th frame is processed
    int mid = 0;                   // the processed frame in the middle of the run
    int sdx = 0, sdy = 0;          // estimated motion per processed frame
    bool fromR = false;
    int C = 0, EW = 0, EH = 0, F = 0;  // box column in the search region, region size, box row
};

// nullopt with *error for a frame rate that is not a usable number.
std::optional<BlobPlan> planBlobRun(const BlobRunInput& input, double fps, std::string* error = nullptr);

// One run's frame work, fed the frames of indices -1 .. u in order.
class BlobTracker {
public:
    BlobTracker(const BlobRunInput& input, const BlobPlan& plan);

    bool processes(int i) const { return i == -1 || i % plan_.step == 0; }
    // Frame i (a picture of the input's frame size). A frame that is not processed is ignored.
    void process(const image::BgraImage& frame, int i);

    // An entry and a time for each processed frame after frame 0 (k >= 1); the entries' times
    // count from frame 0.
    const BlobArray& blobArray() const { return blobs_; }
    const TimeArray& timeArray() const { return times_; }
    // The processed frame in the middle of the run, once it has been seen.
    const std::optional<image::BgraImage>& midFrame() const { return midFrame_; }
    // At the end of a run: entries whose blob is far smaller than the run's usual one become
    // nothing-found entries (a piece of the object, off the place where the others were measured).
    void dropFragments();
    // The entry of the mid frame, when something was found in it.
    std::optional<blobDict> midEntry() const;
    int cornerX() const { return x0_; }
    int cornerY() const { return y0_; }

private:
    struct Corner { int x, y; };
    Corner corner(double p) const;
    std::optional<Corner> predicted(double p) const;
    void copyAndBlur(const image::BgraImage& frame, Corner at);
    void difference(Corner at, double p);

    BlobRunInput in_;
    BlobPlan plan_;
    int k_ = -1;
    double t0_ = 0;    // the time of frame 0, where the entries' clock starts
    double tOut_ = 0;
    int x0_ = 0, y0_ = 0;
    std::vector<uint8_t> raw_, region_, previous_;  // EW x EH x 4
    std::vector<uint16_t> rowSums_;
    std::vector<uint8_t> diff_, prevDiff_, mask_, opened_;  // W x W
    BlobArray blobs_;
    std::vector<Corner> boxes_;  // each entry's search box, top-left corner
    TimeArray times_;
    std::optional<image::BgraImage> midFrame_;
};

// One whole run on the calling thread: reads the movie between the in and out points and tracks.
// `cancel` is polled between frames. A movie that cannot be read, has a picture size that cannot
// be measured or states no usable frame rate ends with End::failed and a text for the user.
TrackResult readMovie(const BlobRunInput& input, const MidFrameStore& mid, const std::atomic<bool>* cancel = nullptr);

}  // namespace video
