/*
 * Works out the layout of a picture's stamp and measures brightness in parts of a frame. The
 * layout function only computes strings, sizes and positions; both brightness functions share one
 * counting helper over fixed regions.
 */
#include "meters/snap_imprint.h"

#include <cstddef>

#include <algorithm>

namespace meters {

namespace {

// The share of luma values of 180 or above in a region, each row read by the plane's own length.
double brightShare(const image::Frame& frame, int x0, int y0, int width, int height) {
    // A region that does not fit counts as not bright, so no read leaves the plane: at column 460
    // and 360 wide, a frame under 820 columns gives 0.
    if (!frame.hasPixels() || x0 + width > frame.width() || y0 + height > frame.height() ||
        frame.lumaBytes() < size_t(frame.lumaRowBytes()) * size_t(frame.height()))
        return 0;
    size_t bright = 0;
    for (int y = y0; y < y0 + height; ++y) {
        const uint8_t* row = frame.luma() + ptrdiff_t(y) * frame.lumaRowBytes() + x0;
        for (int x = 0; x < width; ++x) bright += row[x] >= 180;
    }
    return double(bright) / (double(width) * height);
}

}  // namespace

SnapImprint snapImprint(int width, int height, const std::string& speedText, float midSpeed,
                        const std::string& unit, const std::string& dateLine, bool bright) {
    SnapImprint s;
    const int size = width / 15;
    s.speedLine = speedText + " " + unit;
    // A middle speed of 9.5 gives 1 large character, 42 gives 2 and 120 gives 3; the minimum below
    // keeps the count within a shorter line.
    const int n = midSpeed < 10 ? 1 : midSpeed <= 99.99f ? 2 : 3;
    s.largeChars = std::min<int>(n, int(s.speedLine.size()));
    s.dateLine = dateLine;
    s.largeFont = size;
    s.smallFont = 2 * size / 3;
    s.dateFont = size / 2;
    s.speedX = size / 3.0;
    s.speedY = 10;
    s.dateX = size / 2.0;
    s.dateY = height - 3.0 * size / 4;
    s.dark = bright;
    return s;
}

bool brightCorner(const image::Frame& frame) { return brightShare(frame, 0, 0, 360, 120) > 0.6; }

float labelBrightness(const image::Frame& frame) { return float(brightShare(frame, 460, 0, 360, 220)); }

}  // namespace meters
