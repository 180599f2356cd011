#pragma once
// A camera-like test picture: eight colour bars above a hue sweep that darkens downwards, with a
// little sensor noise, so that a JPEG of it carries as much detail as a webcam's frame does. The
// bars' edges and the halves' border lie on whole 16-pixel blocks.
#include "platform/image/bgra_image.h"
#include "platform/image/codec.h"

namespace capture {

image::BgraImage colourChart(int width, int height);

// The chart as a webcam sends it: a JPEG at quality 90 with the given chroma layout.
image::Bytes colourChartJpeg(int width, int height, image::JpegChroma chroma);

// Whether pixel (x, y) lies within `margin` pixels of a place where the chart's colour jumps.
bool nearColourEdge(int width, int height, int x, int y, int margin);

}  // namespace capture
