#pragma once
// The fast object tracker: the object's look found again in each frame by normalised
// cross-correlation on the luma plane alone, in a window around where its last motion puts it,
// at a resolution that keeps the look a few dozen pixels across.
//
// The look starts as the seed patch, shrunk on the first update to the part of the seed box that
// changed since (the object, where the box was drawn loosely round it on a busy scene), and
// follows slow changes (size, shading, light): while a match is strong, a little of the matched
// patch is blended into it. The box keeps the seed's size; its position is found to a fraction of
// a pixel. The confidence is the best normalised cross-correlation of the seed patch itself at the
// match, negative read as 0, as with every object tracker; none when the best match no longer
// looks like the object or the box has left the frame. Nothing outside the luma plane's rows is
// read: windows past the frame's edges repeat its edge pixels.
#include "platform/vision/object_tracker.h"

namespace vision {

ObjectTrackerPtr makeTemplateTracker();

}  // namespace vision
