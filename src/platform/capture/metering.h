#pragma once
// Exposure metering from the picture itself: cameras here report no exposure target offset.
#include "platform/image/frame.h"

namespace capture {

// Mean luma against mid-grey (18 % reflectance, luma 118 of 255), in EV: positive when the picture
// is brighter. A frame without pixels meters 0.
double meteredTargetOffset(const image::Frame& frame);

}  // namespace capture
