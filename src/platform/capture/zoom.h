#pragma once
// Digital zoom and fitting to the 1280 x 720 preset: the centre 1/zoom of a picture, scaled with its
// aspect kept into the preset and padded with black.
#include "platform/image/frame.h"

namespace capture {

struct ZoomGeometry {
    double sourceX = 0, sourceY = 0, sourceWidth = 0, sourceHeight = 0;  // source pixels
    int destX = 0, destY = 0, destWidth = 0, destHeight = 0;               // preset pixels, even
};

// Zoom below 1 counts as 1. The picture's place in the preset (the bars) depends on the source's
// shape only: the zoom crops at that shape, so it changes what the picture shows, never its place.
ZoomGeometry zoomGeometry(int sourceWidth, int sourceHeight, double zoom);

// The horizontal view angle (degrees) of the preset frame a source of this size arrives as at zoom
// 1, bars included, when the source's own picture spans `viewAngle`: wider than that for a source
// narrower than 16:9, the same for a wider one. At zoom z the frame spans 1/z of its tangent width.
double presetViewAngle(double viewAngle, int sourceWidth, int sourceHeight);

// A 1280 x 720 frame with the source's time and metadata. A preset frame at zoom 1 is returned as it
// is; a frame without pixels stays without pixels.
image::FramePtr zoomToPreset(const image::FramePtr& frame, double zoom);

}  // namespace capture
