#pragma once
// Motion-JPEG camera pictures to full-range NV12 frames. Webcams' 4:2:2 and 4:2:0 pictures are
// decoded straight to their own planes (JPEG's YCbCr is full range already); other layouts go
// through a decoded picture.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/image/frame.h"

namespace capture {

// Null with *error set for a damaged or truncated picture, or one of odd size.
image::FramePtr mjpegToNv12(const uint8_t* data, size_t size, double time, image::FrameMetadata metadata,
                            std::string* error = nullptr);

}  // namespace capture
