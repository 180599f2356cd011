#pragma once
// Digital zoom and fitting to the 1280 x 720 preset: the centre 1/zoom of a picture, scaled with its
// aspect kept into the preset and padded with black.
#include "platform/image/frame.h"

namespace capture {

struct ZoomGeometry {
    double sourceX = 0, sourceY = 0, sourceWidth = 0, sourceHeight = 0;  // source pixels
    int destX = 0, destY = 0, destWidth = 0, destHeight = 0;               // preset pixels, even
};

// Zoom below 1 counts as 1.
ZoomGeometry zoomGeometry(int sourceWidth, int sourceHeight, double zoom);

// A 1280 x 720 frame with the source's time and metadata. A preset frame at zoom 1 is returned as it
// is; a frame without pixels stays without pixels.
image::FramePtr zoomToPreset(const image::FramePtr& frame, double zoom);

}  // namespace capture
