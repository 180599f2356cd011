#pragma once
// NV12 <-> BGRA with the BT.601 matrix, in video range (luma 16..235, chroma 16..240) or full
// range (0..255). Both directions check the input's sizes and row lengths first and never read or
// write outside a buffer; a bad input gives a clear error text instead of a picture.
#include <optional>
#include <string>

#include "platform/image/bgra_image.h"
#include "platform/image/frame.h"

namespace image {

enum class YuvRange { video, full };

// Why this frame cannot be read as a width x height NV12 picture, or empty when it can: no
// pixels, another size, a row length shorter than the width, or planes shorter than their rows.
std::string frameProblem(const Frame& frame, int width, int height);
// The same for a frame of any size.
std::string frameProblem(const Frame& frame);

// The whole frame as BGRA (alpha 255), its time carried over. nullopt with *error set for a bad frame.
std::optional<BgraImage> toBgra(const Frame& frame, YuvRange range, std::string* error = nullptr);
// Into `out`, reusing its buffer when it already has the frame's size (no allocation per frame).
bool toBgra(const Frame& frame, YuvRange range, BgraImage& out, std::string* error = nullptr);

// toBgra's YCbCr -> RGB factors in fixed point with `fractionBits` fraction bits (at most 16), for
// a converter that must give the same values. With l = y (Y - yOffset):
// R = l + rCr (Cr - 128), G = l - gCb (Cb - 128) - gCr (Cr - 128), B = l + bCb (Cb - 128).
struct RgbFactors {
    int y, yOffset, rCr, gCb, gCr, bCb;
};
RgbFactors rgbFactors(YuvRange range, int fractionBits);

// The picture as NV12 (chroma from the mean of each 2 x 2 block), its time carried over. Needs an
// even width and height and rows of whole pixels; nullptr with *error set otherwise.
FramePtr toNv12(const BgraImage& image, YuvRange range, std::string* error = nullptr);

}  // namespace image
