#pragma once
// Each generated clip is written once per build of a test program and shared by its test processes;
// each program names its own folder (VIDEO_CLIP_DIR).
#include <string>

#include "support/speed_clip.h"

namespace videotest {

// The video tests name the shared clips as their own.
using clips::Shape;
using clips::SpeedClip;

// A 24 px ball at 3000 px/s entering from the left, 0.5 s at 240 fps: on frame 1 its centre is
// still outside the picture, so the object tracker's box starts over the edge.
inline SpeedClip ballEnteringFast() {
    SpeedClip clip;
    clip.rate = 240;
    clip.speed = 3000;
    clip.startX = -14;
    clip.size = 24;
    clip.seconds = 0.5;
    return clip;
}

// The path of the clip; fails the calling test when it cannot be written.
std::string clipFile(const SpeedClip& clip);

}  // namespace videotest
