#pragma once
// The shapes the live tracker and the speed fit share.
#include <cstdint>
#include <vector>

#include "kit/picture_span.h"

namespace live {

enum class trackingMode { object = 0, car = 1, human = 2 };

// The mode of a stored objectType: anything but 0, 1 or 2 tracks any moving object.
trackingMode trackingModeFrom(int objectType);

// Normalised: x and width in frame (or crop) widths, y and height in heights, origin bottom-left.
struct Rect {
    double x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
};

struct Size {
    double width = 0, height = 0;
};

// The search crop's size in each mode.
Size zoneSizeFor(trackingMode mode);

struct TrackPoint {
    double time = 0;  // seconds since the track's first hit
    Rect box;         // within the crop
    Rect crop;        // within the frame
    float conf = 0;   // detector confidence, 0 in object mode
    // Object mode: how far past the centre of its box the object's leading edge lies, in frame
    // widths (negative for an object going left); 0 when the detector cannot tell.
    double edgeShift = 0;
};

// The object's horizontal position in the frame: the centre of its box, in frame widths.
inline double framePosition(const TrackPoint& p) {
    return p.crop.x + (p.box.x + p.box.width / 2) * p.crop.width;
}

// Where the object's leading edge is: its position placed inside the box's column by the detector's
// own similarities (framePosition when there is nothing finer).
inline double edgePosition(const TrackPoint& p) { return framePosition(p) + p.edgeShift; }

// A measurement as it ended, handed to the speed fit.
struct FinishedTrack {
    // In time order. Object mode searches the picture spread over the frame's width, so there its
    // points' frame widths are picture widths: `picture` says where the picture lay in the frame.
    std::vector<TrackPoint> points;
    bool fromRight = false;
    bool midSnap = false;
    trackingMode mode = trackingMode::object;
    uint64_t generation = 0;
    // Object mode: the search ended on something crossing that the detector saw too faintly to follow.
    bool tooSmall = false;
    // Object mode: the light was flickering while the object was searched for.
    bool lightFlickers = false;
    kit::PictureSpan picture;  // object mode; the whole frame in the other modes
};

}  // namespace live
