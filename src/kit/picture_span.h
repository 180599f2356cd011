#pragma once
// Where the camera's picture lies across the frame. A picture narrower than 16:9 (4:3, 3:2, an
// upright phone's 9:16) arrives between black bars; the motion grids of Live Speed's object mode and
// of Duroz I search the picture alone, spread over the frame's width (picture_stretch.h), and object
// mode measures its light over it (steady_light.h).
#include "platform/image/frame.h"

namespace kit {

// The frame rows both motion grids search: five rows of blocks 100 high from row 110.
inline constexpr int kGridTop = 110;
inline constexpr int kGridBottom = 610;

struct PictureSpan {
    double left = 0, right = 1;  // frame widths
    double width() const { return right - left; }
    // A place across the picture (0 its left edge, 1 its right) in frame widths.
    double frameX(double pictureX) const { return left + pictureX * width(); }
    bool operator==(const PictureSpan&) const = default;
};

// The picture's span in a frame: a bar is a black band at each of the frame's sides whose pixels
// over the grid's rows all have one luma and one chroma. A frame without bars (or without pixels)
// spans the whole width.
PictureSpan pictureSpan(const image::Frame& frame);

}  // namespace kit
