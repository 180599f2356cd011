#pragma once
// The photo album every mode saves its stamped snapshots to.

namespace kit {

inline constexpr const char* kAlbumTitle = "Quorvex";

}  // namespace kit
