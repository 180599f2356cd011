#pragma once
// What Duroz I stamps on its snapshot: the speed line, large for its whole-number part, at the
// top left, and the date line small at the bottom; dark text without a shadow on a bright picture.
// The drawing itself is the screen's (Qt); this is its content and layout, in picture pixels.
#include <string>

#include "platform/image/frame.h"

namespace meters {

inline constexpr const char* kSnapFile = "snap.jpg";
inline constexpr int kSnapQuality = 90;

struct SnapImprint {
    std::string speedLine;  // "speed unit"
    int largeChars = 0;     // the first characters of speedLine in the large font, the rest smaller
    std::string dateLine;   // "Quorvex <medium date and time>" (remoteDateStamp)
    int largeFont = 0;      // s = width / 15 (pixels)
    int smallFont = 0;      // 2 s / 3
    int dateFont = 0;       // s / 2, always white
    double speedX = 0, speedY = 0;  // top left of the speed line: (s / 3, 10)
    double dateX = 0, dateY = 0;    // top left of the date line: (s / 2, height - 3 s / 4)
    bool dark = false;      // bright picture: text RGB (13, 38, 55) without shadow, else white with a shadow
};

// The stamp for a picture of width x height.
SnapImprint snapImprint(int width, int height, const std::string& speedText, float midSpeed,
                        const std::string& unit, const std::string& dateLine, bool bright);

// True when more than 60 % of the frame's top left 360 x 120 luma values are 180 or above
// (read by each row's own length).
bool brightCorner(const image::Frame& frame);

// The share of luma values of 180 or above in the 360 x 220 region at column 460, row 0: how bright
// the picture is under the speed labels. 0 for a frame too small for the region.
float labelBrightness(const image::Frame& frame);

}  // namespace meters
