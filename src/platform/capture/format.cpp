/*
 * Names pixel formats, tests frame rates against a mode's ranges and puts a mode into one line of
 * text.
 */
#include "platform/capture/format.h"

#include <algorithm>
#include <cstdio>

namespace capture {

const char* pixelFormatName(PixelFormat format) {
    switch (format) {
    case PixelFormat::nv12: return "nv12";
    case PixelFormat::yuyv: return "yuyv";
    case PixelFormat::mjpeg: return "mjpeg";
    }
    return "?";
}

// Ranges are tested one by one, so with fixed rates 30 and 15, 20 is refused; without ranges every
// rate is.
bool Format::supportsRate(double rate) const {
    for (const auto& r : rates)
        if (r.contains(rate)) return true;
    return false;
}

std::string Format::describe() const {
    char text[96];
    // Starting from the top rate makes a mode without ranges print 0-0.
    double lowest = maxRate();
    for (const auto& r : rates) lowest = std::min(lowest, r.minRate);
    std::snprintf(text, sizeof text, "%dx%d %s %g-%g fps", width, height, pixelFormatName(pixelFormat), maxRate(),
                  lowest);
    return text;
}

}  // namespace capture
