#pragma once
// A picture of 4-byte pixels in memory order blue, green, red, alpha, with its row length in bytes
// and the presentation time of the movie frame it came from. A plain value: copying copies pixels.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace image {

// Whether a picture of this size may be made: a positive size, far above any camera or movie
// picture yet well inside what int and size_t arithmetic on its bytes can hold.
bool isPictureSize(int width, int height);

struct BgraImage {
    int width = 0;
    int height = 0;
    int rowBytes = 0;             // at least 4 x width
    std::vector<uint8_t> pixels;  // rowBytes x height bytes
    double time = 0;              // presentation time in seconds

    // A zeroed picture with rows of exactly 4 x width bytes; nullopt for a non-positive or too
    // large size.
    static std::optional<BgraImage> make(int width, int height, double time = 0);

    // True when the sizes describe the pixel buffer: positive size, rowBytes >= 4 x width and
    // a multiple of 4, and enough bytes for every row. Readers check this before touching pixels.
    bool valid() const;

    uint8_t* row(int y) { return pixels.data() + static_cast<size_t>(rowBytes) * y; }
    const uint8_t* row(int y) const { return pixels.data() + static_cast<size_t>(rowBytes) * y; }
};

}  // namespace image
