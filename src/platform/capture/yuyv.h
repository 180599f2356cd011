#pragma once
// Packed 4:2:2 camera pictures (Y0 Cb Y1 Cr, video range) to the full-range NV12 frames the rest of
// the system reads.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/image/frame.h"

namespace capture {

// Chroma is the mean of each pair of rows. Null with *error set when the sizes do not describe the
// buffer (odd size, short rows, too few bytes).
image::FramePtr yuyvToNv12(const uint8_t* data, size_t size, int width, int height, int rowBytes, double time,
                           image::FrameMetadata metadata, std::string* error = nullptr);

}  // namespace capture
