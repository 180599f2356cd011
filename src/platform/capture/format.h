#pragma once
// What a camera can deliver: picture size, pixel layout on the wire, frame rates and the optics and
// exposure limits that come with that mode.
#include <string>
#include <vector>

namespace capture {

enum class PixelFormat { nv12, yuyv, mjpeg };

const char* pixelFormatName(PixelFormat format);

// Frames per second; a fixed rate has min == max.
struct FrameRateRange {
    double minRate = 0;
    double maxRate = 0;
    bool contains(double rate) const { return rate >= minRate * 0.999 && rate <= maxRate * 1.001; }
};

// Whatever the mode, frames arrive as full-range NV12 ("420f") at 1280 x 720: pixelFormat is only
// how the camera sends them, and a mode of another size is scaled into the preset.
struct Format {
    int width = 0;
    int height = 0;
    PixelFormat pixelFormat = PixelFormat::nv12;
    std::vector<FrameRateRange> rates;  // fastest range first
    // Horizontal view angle, degrees, of the 1280 x 720 frame this mode arrives as at zoom 1, bars
    // included: a mode narrower than 16:9 fills fewer columns, so the frame's angle is wider than
    // the camera's own. A zoom z shows 1/z of its tangent width.
    double fieldOfView = 0;
    double maxZoom = 1;                 // largest zoom factor this mode allows
    double minExposure = 0;             // seconds
    double maxExposure = 0;
    double minISO = 0;
    double maxISO = 0;
    bool binned = false;

    double maxRate() const { return rates.empty() ? 0 : rates.front().maxRate; }
    bool supportsRate(double rate) const;
    // Same picture mode (size and pixel layout); the other fields describe it.
    bool sameMode(const Format& other) const {
        return width == other.width && height == other.height && pixelFormat == other.pixelFormat;
    }
    std::string describe() const;  // "1280x720 yuyv 30-5 fps", for debug lines and errors
};

}  // namespace capture
