#pragma once
// Class names of the COCO detection ids 1..90 (car 3, truck 8), as the SSD model numbers them.
#include <string>

namespace vision {

// The name of COCO id `id`; empty outside 1..90.
std::string cocoLabel(int id);

}  // namespace vision
