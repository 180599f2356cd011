#pragma once
// Duroz I's snapshot stamp drawn with Qt: the speed line in two sizes at the top left and the date
// line at the bottom, onto the frame the session chose, as the JPEG the album gets.
#include <optional>
#include <string>
#include <vector>

#include "meters/snap_imprint.h"
#include "platform/image/bgra_image.h"

namespace meters {

std::optional<std::vector<uint8_t>> stampSpeedMSnapshot(const image::BgraImage& picture, const SnapImprint& imprint,
                                                        std::string* error);

}  // namespace meters
