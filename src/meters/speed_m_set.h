#pragma once
// Duroz I's records: its settings "setupSpeedM", the view angle and zoom of its last snapshot
// "fovDictM", and its table of speed units.
#include <optional>
#include <string>

#include "platform/store/value.h"

namespace meters {

inline constexpr const char* kSetupSpeedMKey = "setupSpeedM";
inline constexpr const char* kFovDictMKey = "fovDictM";

// The speed units by "speedIndex", and their factors from metres per second ("s" shows no speed).
inline constexpr int kSpeedUnitCount = 6;
inline constexpr const char* speedUnitM[kSpeedUnitCount] = {"m/s", "km/h", "mph", "ft/s", "knot", "s"};
inline constexpr double speedFactorM[kSpeedUnitCount] = {1, 3.6, 2.237, 3.28, 1.944, 0};

// "setupSpeedM": eleven keys. The defaults are what Duroz I uses when nothing is stored.
struct SpeedMSet {
    int direction = 0;  // 0 both directions, 1 objects from the left, 2 from the right
    int speedIndex = 0;  // into speedUnitM
    bool autoReset = false;
    bool voice = false;
    float voiceSpeed = 0.5f;
    bool saveSnap = false;
    std::string snapSpeed = "0";  // as typed; read by its leading number
    float sensitivity = 0.8f;
    int fps = 1;  // the frame-rate control's index; kept, not used by the meter
    bool remoteCam = false;
    bool slow = false;  // 10 frames a second for slow objects
    bool operator==(const SpeedMSet&) const = default;

    // The snapshot threshold: the leading number of snapSpeed, 0 when it has none.
    double snapThreshold() const;
    const char* unitText() const { return speedUnitM[speedIndex]; }
    double unitFactor() const { return speedFactorM[speedIndex]; }
};

// The stored record as the meter reads it: a missing record or key, or a value of another kind,
// takes the default; numbers and texts are both read (a text by its leading number, a switch by
// its truth); a direction or unit index outside its control reads 0, a sensitivity outside 0..1
// the default.
SpeedMSet readSpeedMSet(const std::optional<store::Value>& stored);
// The record as the settings screen stores it: all eleven keys, indices as integers, switches as
// booleans, sliders as floats, the threshold as text.
store::Dictionary speedMSetRecord(const SpeedMSet& set);
// The stored record with "remoteCam" switched off (the text "0"), as the meter leaves it when its
// screen closes; none when nothing is stored or the switch is already off.
std::optional<store::Dictionary> remoteCamSwitchedOff(const std::optional<store::Value>& stored);

// "fovDictM": the field-of-view factor and the zoom of the last result's snapshot.
struct FovDictM {
    float fov = 0;
    float zoom = 1;
    bool operator==(const FovDictM&) const = default;
};
store::Dictionary fovDictMRecord(const FovDictM& f);
// None unless both are stored, finite and above 0.
std::optional<FovDictM> readFovDictM(const std::optional<store::Value>& stored);

}  // namespace meters
