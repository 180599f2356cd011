#pragma once
// Finds upright people in a crop of a camera frame.
#include <memory>

#include "platform/image/frame.h"
#include "platform/vision/observation.h"

namespace vision {

class HumanDetector {
public:
    virtual ~HumanDetector() = default;

    // False when the detector cannot run on this system; then every request fails.
    virtual bool available() const = 0;

    // Searches `crop` (frame pixels, top-left origin) of an NV12 frame. Observations carry
    // no labels; their confidence is 0..1, above 0.5 for a clearly visible person.
    // Safe to call from several threads.
    Detection detect(const image::Frame& frame, const PixelRect& crop) { return run(frame, crop); }

private:
    virtual Detection run(const image::Frame& frame, const PixelRect& crop) = 0;
};

using HumanDetectorPtr = std::shared_ptr<HumanDetector>;

// The people detector on histograms of oriented gradients; always available.
HumanDetectorPtr makeHumanDetector();

}  // namespace vision
