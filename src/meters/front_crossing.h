#pragma once
// When an object's front reached the timing line, placed between frames. The line is the middle of
// the watched band (between its two columns of strips, pixel column 640). Each frame is compared
// with the one before over the band's rows and a reach of columns either side of the line: the
// columns where enough rows changed are the object's new ground, and the furthest of them in the
// direction of travel is its front. Once the front has passed the line, a straight line through
// the front's places in the frames around the crossing, on the frames' own capture times, says when
// it was on the line. The same rule on both devices, whatever their scenes, the object's size or
// the frame's phase.
//
// Frame queue only: one frame at a time.
#include <deque>
#include <optional>

#include "platform/image/frame.h"

namespace meters {

struct PlacedCrossing {
    double time = 0;         // the front on the line, on the frames' clock, s
    double uncertainty = 0;  // how far that may be off, s (at most the time between the two frames)
    int direction = 0;       // +1 left to right, -1 right to left
    double speed = 0;        // px/s
};

class FrontCrossing {
public:
    static constexpr int kLine = 640;    // pixel column where the band's two halves meet
    static constexpr int kReach = 320;   // columns looked at each side of the line
    static constexpr int kTop = 80, kBottom = 640;  // the band's rows

    // One frame (1280 x 720, its light steadied); the crossing it completed, if any. Each crossing
    // is given once, one frame after the front passed the line.
    std::optional<PlacedCrossing> frame(const image::FramePtr& frame);

private:
    // What changed since the frame before: the extent [lo, hi] of the changed columns (none when
    // lo > hi) and the most rows changed in one of them.
    struct Seen {
        double time = 0;
        int lo = 1, hi = 0;
        int peak = 0;
        bool empty() const { return lo > hi; }
    };
    std::optional<double> front(const Seen& s, int direction) const;
    std::optional<PlacedCrossing> place(size_t j, int direction) const;
    bool approached(size_t j, int direction) const;

    image::FramePtr previous_;
    std::deque<Seen> seen_;  // newest last
    double lastPlaced_ = -1e300;
};

}  // namespace meters
