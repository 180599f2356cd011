#pragma once
// Where the tracker searches and when a track ends: plain geometry on normalised rectangles.
#include <vector>

#include "live/track_types.h"

namespace live {

// The entry zone of a side: the mode's crop at the left or the right edge, centred vertically.
Rect entryCrop(trackingMode mode, bool fromRight);

struct CropPrediction {
    double centre = 0;  // where the track's line puts the object, in frame widths
    Rect crop;             // clamped into the frame
    double left = 0;       // the predicted left edge before clamping (on the grid in object mode)
    bool outside = false;  // the object has left the frame
};

// The crop `elapsed` seconds after the first hit: with fewer than 3 points (2 in object mode) the
// object is assumed to move 10 m/s at `distance` metres, else the least-squares line of the points'
// positions. A
// prediction that is not a finite number counts as having left the frame.
CropPrediction predictCropFor(const std::vector<TrackPoint>& points, trackingMode mode, bool fromRight,
                              double distance, double elapsed);

// Object mode: the hit's detector column (pos, in twelfths of the crop) has reached the far edge:
// within 5 % of the frame's width of its edge.
bool reachesFarEdge(const Rect& crop, double pos, bool fromRight);

}  // namespace live
