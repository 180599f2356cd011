#pragma once
// Each generated clip is written once per build of a test program and shared by its test processes;
// each program names its own folder (VIDEO_CLIP_DIR).
#include <string>

#include "support/speed_clip.h"

namespace videotest {

// The video tests name the shared clips as their own.
using clips::Shape;
using clips::SpeedClip;

// The path of the clip; fails the calling test when it cannot be written.
std::string clipFile(const SpeedClip& clip);

}  // namespace videotest
