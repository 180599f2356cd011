#pragma once
// The object tracker over a recorded movie: from the in point, every step-th frame goes with the
// last observation to an object tracker, until the out point, the box crossing a frame edge or the
// confidence dropping below the user's threshold.
#include <atomic>
#include <functional>
#include <string>

#include "platform/vision/object_tracker.h"
#include "video/track_result.h"

namespace video {

// The seed box is given as the screen draws it: normalised in the picture turned a quarter to the
// right, so that frame x = (1 - y) x 1280 and frame y = (1 - x) x 720.
struct TrackRunInput {
    std::string movie;
    vision::NormalizedRect bBox;
    double inTime = 0;
    double outTime = 0;        // 0: none, track to 0.1 s before the end of the movie
    float threshold = 0.4f;    // lowest accepted confidence
};

// Between the turned picture and the tracker's (frame, origin bottom-left) boxes.
vision::NormalizedRect toTrackerBox(const vision::NormalizedRect& turned);
vision::NormalizedRect fromTrackerBox(const vision::NormalizedRect& box);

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
