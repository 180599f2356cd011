/*
 * Draws a repeatable test picture and tells where its colours jump. The drawing and the edge test
 * take their geometry from the same layout function, so they agree for any given size.
 */
#include "fakes/capture/colour_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace capture {
namespace {

struct Layout {
    int bar;  // width of each of the first seven bars
    int top;  // rows of bars
};

// Both sizes round down to multiples of 16: width 1000 gives 125, then 112, and the eighth bar
// takes the remaining 216 columns. Height 720 gives 360, then 352.
Layout layout(int width, int height) { return {std::max(16, width / 8 / 16 * 16), height / 2 / 16 * 16}; }

}  // namespace

image::BgraImage colourChart(int width, int height) {
    // Channels are in blue, green, red order, so the second entry is yellow.
    static constexpr uint8_t bars[8][3] = {{235, 235, 235}, {16, 235, 235}, {235, 235, 16}, {16, 235, 16},
                                           {235, 16, 235},  {16, 16, 235},  {235, 16, 16},  {16, 16, 16}};
    const Layout l = layout(width, height);
    auto img = *image::BgraImage::make(width, height);
    uint32_t noise = 12345;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* p = img.row(y) + 4 * x;
            int bgr[3];
            if (y < l.top) {
                const auto* bar = bars[std::min(7, x / l.bar)];
                for (int k = 0; k < 3; ++k) bgr[k] = bar[k];
            } else {
                // One full hue turn spans the width, and 2.094 shifts each channel by a third of a
                // turn. Brightness falls from 1 at the border to about half at the bottom.
                const double hue = 6.283185307 * x / width, light = 1 - double(y - l.top) / height;
                for (int k = 0; k < 3; ++k) bgr[k] = int(light * (128 + 110 * std::sin(hue + 2.094 * k)));
            }
            for (int k = 0; k < 3; ++k) {
                // The fixed seed and the unsigned wrap-around make the noise identical on every
                // call. The top three bits give 0 to 7, hence an offset of -4 to 3.
                noise = noise * 1664525 + 1013904223;
                p[k] = static_cast<uint8_t>(std::clamp(bgr[k] + int(noise >> 29) - 4, 0, 255));
            }
            p[3] = 255;
        }
    }
    return img;
}

image::Bytes colourChartJpeg(int width, int height, image::JpegChroma chroma) {
    return *image::encodeJpeg(colourChart(width, height), 90, {}, nullptr, chroma);
}

bool nearColourEdge(int width, int height, int x, int y, int margin) {
    const Layout l = layout(width, height);
    if (std::abs(y - l.top) <= margin) return true;
    // Below the border the colours change smoothly, so the bars' edges count in the upper half
    // alone.
    if (y >= l.top) return false;
    for (int k = 1; k < 8; ++k)
        if (std::abs(x - k * l.bar) <= margin) return true;
    return false;
}

}  // namespace capture
