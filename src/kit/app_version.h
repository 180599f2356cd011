#pragma once
// This build's version, as the store and the start-up prompts know it.
#include <cstdint>

namespace kit {

inline constexpr const char* kShortVersion = "12.2";
inline constexpr int64_t kBuildNumber = 1220;

}  // namespace kit
