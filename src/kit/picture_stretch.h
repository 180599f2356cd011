#pragma once
// A motion grid's columns span the frame's width (Live Speed's 32, Duroz I's 12 that move with the
// object). A picture narrower than 16:9 arrives between black bars and would cover only some of
// them (about 10 of Live Speed's for an upright picture), so each column would be a larger part of
// the picture and its rounding a larger part of a crossing; Duroz I would start in a bar and never
// reach its far edge. Spread over the frame's whole width, the picture fills the grid as a 16:9 one
// does, and everything measured on the grid is in picture widths.
//
// Frame queue only: one frame at a time.
#include <array>
#include <cstdint>

#include "kit/picture_span.h"
#include "platform/image/frame.h"
#include "platform/image/plane_pool.h"

namespace kit {

class PictureStretch {
public:
    // The picture of `frame` (where `span` says it lies) spread over the frame's width by nearest
    // neighbour, on the grid's rows only (the rows above and below it hold nothing); the frame
    // itself when the picture fills it, or when the frame is no 1280 x 720 one.
    image::FramePtr stretched(const image::FramePtr& frame, const PictureSpan& span);

private:
    void mapFor(const PictureSpan& span);

    PictureSpan mapped_;  // the span the maps are for
    std::array<uint16_t, image::Frame::kWidth> lumaX_{};        // source column of each frame column
    std::array<uint16_t, image::Frame::kWidth / 2> chromaX_{};  // source Cb,Cr pair of each pair
    image::PlanePool planes_{4};
};

}  // namespace kit
