#pragma once
// The system's position through Qt Positioning: a file or serial device of NMEA sentences when
// the platform settings name one, else the default source (geoclue2 on a desktop). With a fixed
// position in the platform settings, that is used instead.
#include <memory>

#include "platform/services/position_source.h"

namespace settings {
class PlatformSettings;
}

namespace services {

std::unique_ptr<PositionSource> makePositionSource(const settings::PlatformSettings& platform,
                                                   std::function<double()> wallClock);

}  // namespace services
