#pragma once
// Each generated clip is written once per build of a test program and shared by its test processes;
// each program names its own folder (VIDEO_CLIP_DIR).
#include <string>

#include "speed_clip.h"

namespace videotest {

// The path of the clip; fails the calling test when it cannot be written.
std::string clipFile(const SpeedClip& clip);

}  // namespace videotest
