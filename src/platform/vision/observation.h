#pragma once
// What a detector answers for one cropped picture: observations in order of rank.
#include <string>
#include <vector>

namespace vision {

// A rectangle normalised to a picture: 0..1 on both axes, origin at the picture's bottom-left.
struct NormalizedRect {
    double x = 0, y = 0, width = 0, height = 0;
};

// A rectangle in frame pixels: origin at the frame's top-left, rows counted downwards.
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
};

// The pixels of `rect` (normalised within a width x height picture, origin bottom-left),
// rounded outwards to whole pixels and clipped to the picture.
PixelRect pixelRectForNormalizedRect(const NormalizedRect& rect, int width, int height);

// The same rectangle to within rounding: how a tracker knows the box it is handed is the one it
// reported last.
bool sameRect(const NormalizedRect& a, const NormalizedRect& b);

struct Label {
    std::string identifier;  // a class name: "car", "truck", "person", ...
    float confidence = 0;    // 0..1
};

struct Observation {
    std::vector<Label> labels;   // ranked, most likely first (object detector); empty for humans
    NormalizedRect boundingBox;  // normalised within the crop, origin at the crop's bottom-left
    float confidence = 0;        // 0..1: the first label's confidence, or the human score
};

// The answer to one request. A request that could not be performed (no model, empty or
// out-of-frame crop, a frame without pixels, an inference error) carries an error text.
struct Detection {
    std::vector<Observation> observations;  // best first
    std::string error;                      // empty when the request was performed
    bool failed() const { return !error.empty(); }
};

}  // namespace vision
