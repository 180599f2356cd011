#pragma once
// Duroz I's settings, the record "setupSpeedM": written whole by its settings screen, read by the
// settings screen and the Duroz I screen. Values are stored as the settings screen stores them
// (indices as integers, switches as booleans, sliders as floats, the snapshot threshold as the
// text typed); readers take each value's number or truth, so a number stored as a text reads too.
#include <array>
#include <optional>
#include <string>

#include "platform/store/value.h"

namespace meters {

inline constexpr const char* kSetupSpeedMKey = "setupSpeedM";

// The speed units by "speedIndex"; "s" shows the elapsed time.
inline constexpr std::array<const char*, 6> kSpeedUnitsM = {"m/s", "km/h", "mph", "ft/s", "knot", "s"};

struct SetupSpeedM {
    int direction = 0;          // 0 both, 1 objects from the left, 2 from the right
    int speedIndex = 0;         // into kSpeedUnitsM
    bool autoReset = false;
    bool voice = false;
    float voiceSpeed = 0.5f;
    bool saveSnap = false;
    std::string snapSpeed = "0";  // a snapshot only above this speed
    float sensitivity = 0.8f;
    int fps = 1;                // the frame-rate control's segment; kept, not used for measuring
    bool remoteCam = false;
    bool slow = false;          // 10 frames a second for slow objects
    bool operator==(const SetupSpeedM&) const = default;
};

// The stored record; a missing record or key reads as the defaults above. An index outside its
// control's segments reads 0, a slider value that is not finite reads its default.
SetupSpeedM readSetupSpeedM(const std::optional<store::Value>& stored);
// True when a record (a dictionary) is stored.
bool hasSetupSpeedM(const std::optional<store::Value>& stored);

// The eleven keys as the settings screen stores them.
store::Dictionary setupSpeedMRecord(const SetupSpeedM& settings);

// The unit text of a speed index; "m/s" for an index outside the table.
const char* speedUnitM(int speedIndex);

}  // namespace meters
