#pragma once
// The motion detector's grid is 32 columns over the frame's width. A picture narrower than 16:9
// arrives between black bars and would cover only some of them (about 10 of an upright picture's),
// so each column would be a larger part of the picture and its rounding a larger part of a
// crossing. Spread over the frame's whole width, the picture fills the grid as a 16:9 one does, and
// everything measured on the grid is in picture widths.
//
// Frame queue only: one frame at a time.
#include <array>
#include <cstdint>

#include "live/picture_span.h"
#include "platform/image/frame.h"
#include "platform/image/plane_pool.h"

namespace live {

class PictureStretch {
public:
    // The picture of `frame` (where `span` says it lies) spread over the frame's width by nearest
    // neighbour, on the motion grid's rows only (the rows above and below it hold nothing); the frame
    // itself when the picture fills it, or when the frame is no 1280 x 720 one.
    image::FramePtr stretched(const image::FramePtr& frame, const PictureSpan& span);

private:
    void mapFor(const PictureSpan& span);

    PictureSpan mapped_;  // the span the maps are for
    std::array<uint16_t, image::Frame::kWidth> lumaX_{};        // source column of each frame column
    std::array<uint16_t, image::Frame::kWidth / 2> chromaX_{};  // source Cb,Cr pair of each pair
    image::PlanePool planes_{4};
};

}  // namespace live
