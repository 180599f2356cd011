#pragma once
// The object tracker over a recorded movie: from the in point, every step-th frame goes with the
// last observation to an object tracker, until the out point, the box crossing a frame edge or the
// confidence dropping below the user's threshold.
#include <atomic>
#include <functional>
#include <string>

#include "platform/vision/object_tracker.h"
#include "video/frame_rect.h"
#include "video/track_result.h"

namespace video {

struct TrackRunInput {
    std::string movie;
    FrameRect bBox;            // the object on the in frame, the movie's pixels
    double inTime = 0;
    double outTime = 0;        // 0: none, track to 0.1 s before the end of the movie
    float threshold = 0.4f;    // lowest accepted confidence
};

// The tracker's seed from the rectangle: normalised in the movie's frame, origin at the bottom left.
vision::NormalizedRect seedBox(const FrameRect& r, FrameSize frame);

// Frames to the next tracked one: about 150 tracked frames per run, every frame for short runs.
int trackingStep(double fps, double inTime, double outTime);

// Called after each tracked frame whose count is a multiple of 2 x step: the frames the screen
// steps its player forward, and the entries so far (a copy).
using DrawTrack = std::function<void(int frames, BlobArray entries)>;

// One whole run on the calling thread with `tracker` (one sequence). `cancel` is polled between
// frames; a cancelled run ends like a stopped one, with what it has.
TrackResult trackMovie(const TrackRunInput& input, vision::ObjectTracker& tracker, const MidFrameStore& mid,
                       const std::atomic<bool>* cancel = nullptr, const DrawTrack& drawTrack = {});

}  // namespace video
