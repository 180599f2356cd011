#pragma once
// Where the camera's picture lies across the frame. A picture narrower than 16:9 (4:3, 3:2, an
// upright phone's 9:16) arrives between black bars; the entry zones and the far edge are where the
// picture begins and ends, not where the frame does.
#include "platform/image/frame.h"

namespace live {

struct PictureSpan {
    double left = 0, right = 1;  // frame widths
    double width() const { return right - left; }
    bool operator==(const PictureSpan&) const = default;
};

// The picture's span in a frame: a bar is a black band at each of the frame's sides whose pixels
// over the motion grid's rows all have one luma and one chroma. A frame without bars (or without pixels) spans the
// whole width.
PictureSpan pictureSpan(const image::Frame& frame);

}  // namespace live
