#pragma once
// The camera field-of-view record `deviceFov`, written at every launch from a built-in table of
// measured devices keyed by the model identifier. A field-of-view factor is the frame width seen
// per unit of distance, 2 x tan(half the horizontal view angle).
#include <cstdint>
#include <string_view>

#include "platform/store/user_defaults.h"

namespace app {

struct FovRow {
    float fovSD = 0;     // standard-definition video
    float fovHD = 0;     // 1280x720 video
    float fovPhoto = 0;  // still photo
    float fovFront = 0;  // front camera
    int fovTested = 0;   // 0: not measured (readers use the camera's own field of view); 1: measured; 2: oldest phones
    int oldDevice = 0;   // 1: an old, slow model

    bool operator==(const FovRow&) const = default;
};

// The row of `model` (compared exactly) among the pad rows when `padIdiom`, else among the phone
// rows; the class's default row when it is not listed.
FovRow deviceFovRow(std::string_view model, bool padIdiom);

// Writes the six keys "fovSD", "fovHD", "fovPhoto", "fovFront" (floats), "fovTested", "oldDevice"
// (integers), replacing what was there.
void writeDeviceFov(store::UserDefaults& defaults, const FovRow& row);

}  // namespace app
