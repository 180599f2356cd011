#pragma once
// The distance to the object's path from Duroz I's last snapshot: an object of known size spans a
// caliper laid over the picture; the view angle ("fov", the picture's width per unit of distance)
// and the camera zoom the meter stored with the snapshot ("fovDictM") say how wide the picture is
// at the object's distance.
#include <optional>

#include "platform/store/value.h"

namespace meters {

inline constexpr const char* kFovDictMKey = "fovDictM";
inline constexpr const char* kSnapFile = "snap.jpg";

struct FovDictM {
    float fov = 0;   // field-of-view factor of the meter's picture
    float zoom = 0;  // the camera zoom when it was taken
};
// Each value read as a float; 0 when missing or not a dictionary.
FovDictM readFovDictM(const std::optional<store::Value>& stored);

// The distance, in the unit the size was typed in, for a caliper `caliper` points long (the jaws
// take 4) over a picture shown `shownWidth` points wide. None unless every input is above 0 and
// the result is finite.
std::optional<double> snapshotDistance(double size, double shownWidth, double caliper, const FovDictM& view);

// The metres per unit of the stored distance record: 1 without one, or for a factor below 0.1.
float snapshotDistanceUnit(const std::optional<store::Value>& distDict);

// The record closing stores: the number layout with the unit as read. None when the distance is
// not one a speed can be measured at (not finite, not above 0, beyond 10 km).
std::optional<store::Dictionary> snapshotDistDict(double distance, float metresPerUnit);

}  // namespace meters
