#pragma once
// Each generated clip is written once per test program and shared by the tests that read it.
#include <string>

#include "speed_clip.h"

namespace videotest {

// The path of the clip; fails the calling test when it cannot be written.
std::string clipFile(const SpeedClip& clip);

}  // namespace videotest
