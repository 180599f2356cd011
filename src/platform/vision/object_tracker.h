#pragma once
// Follows one object from frame to frame, seeded with its box.
#include <memory>

#include "platform/image/frame.h"
#include "platform/vision/observation.h"

namespace vision {

class ObjectTracker {
public:
    virtual ~ObjectTracker() = default;

    // Follows the object from `last` (the previous observation's box, or the seed), normalised within
    // the frame with the origin at the bottom-left, into `frame`. When `last` is not the box this
    // tracker reported last, a new sequence starts from it on this frame. The answer holds at most
    // one observation (no labels): where the object now is and how much it still looks like the
    // seed (0..1). None when the object is lost. The box may reach past the frame's edges (values
    // below 0 or above 1) as the object leaves the frame. One sequence per tracker; not for several threads.
    virtual Detection track(const image::Frame& frame, const NormalizedRect& last) = 0;
};

using ObjectTrackerPtr = std::unique_ptr<ObjectTracker>;

// The tracker the video mode runs: the template tracker (template_tracker.h), as accurate as CSRT
// on the measured clips at a tenth of a millisecond an update, so that a run keeps up with the decoder.
ObjectTrackerPtr makeObjectTracker();

struct CsrtOptions {
    // Convert the whole frame for every update rather than the region the tracker reads around
    // the object: slower, with the same answers.
    bool wholeFrame = false;
};

// The CSRT correlation-filter tracker (kept to compare with), tuned for speed. Its confidence is the
// best normalised cross-correlation of the seed patch with the frame close around the tracked box;
// negative values read as 0.
ObjectTrackerPtr makeCsrtTracker();
ObjectTrackerPtr makeCsrtTrackerWith(const CsrtOptions& options);

}  // namespace vision
