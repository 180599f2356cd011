/*
 * Makes zeroed pictures within fixed size limits, and checks that a picture's stated sizes agree
 * with its buffer.
 */
#include "platform/image/bgra_image.h"

namespace image {

namespace {
// At 4 bytes each this is 2^28 bytes, which still fits an int. A 16384 x 4096 picture just reaches
// the limit.
constexpr int64_t kMaxPixels = int64_t{1} << 26;
constexpr int kMaxSide = 1 << 14;
}  // namespace

bool isPictureSize(int width, int height) {
    return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide && int64_t{width} * height <= kMaxPixels;
}

std::optional<BgraImage> BgraImage::make(int width, int height, double time) {
    if (!isPictureSize(width, height)) return std::nullopt;
    BgraImage img;
    img.width = width;
    img.height = height;
    img.rowBytes = width * 4;
    img.pixels.assign(static_cast<size_t>(img.rowBytes) * height, 0);
    img.time = time;
    return img;
}

bool BgraImage::valid() const {
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return false;
    // The side limit was tested first, so width * 4 is at most 65536 and cannot overflow.
    if (rowBytes < width * 4 || rowBytes % 4 != 0) return false;
    return pixels.size() >= static_cast<size_t>(rowBytes) * static_cast<size_t>(height);
}

}  // namespace image
