#pragma once
// Divad E's settings record "setSpeedRemote": the device's role, the distance between the two
// devices, the units, snapshots and automatic re-arming. Written whole by the settings screen when
// it is left, read by the settings screen and by the Divad E screen each time it comes on screen.
#include <optional>
#include <string>
#include <string_view>

#include "platform/store/value.h"

namespace meters {

inline constexpr const char* kSetSpeedRemoteKey = "setSpeedRemote";

// The roles, as the mode control's segment indices.
enum class SpeedRMode { none = 0, startSender = 1, speedMeter = 2 };

struct SetSpeedRemote {
    SpeedRMode mode = SpeedRMode::none;
    float distance = 0;  // metres between the two devices; 0: none set
    int distUnit = 0;    // how the distance is typed and shown: 0 metres, 1 feet
    int speedUnit = 0;   // 0 m/s, 1 km/h, 2 mph, 3 knot, 4 seconds
    bool snapShot = false;
    bool autoReset = false;
    bool operator==(const SetSpeedRemote&) const = default;
};

inline constexpr int kSpeedRUnitCount = 5;
inline constexpr double kFeetToMetres = 0.305;

// The stored record; none when there is none (or it is not a record). A value of the wrong type or
// out of range reads as its default (an index outside its control, a distance that is not usable
// by kit::isUsableDistance as 0); a missing key likewise.
std::optional<SetSpeedRemote> readSetSpeedRemote(const std::optional<store::Value>& stored);
// The record as it is stored: integers, the distance as a float, booleans. A distance of 0 (none)
// is left out rather than stored as 0.
store::Dictionary setSpeedRemoteRecord(const SetSpeedRemote& settings);

// The distance as its field shows it in the entry unit: up to seven significant digits, "." as
// the mark, no grouping ("100" for 30.5 m in feet); empty for none.
std::string remoteDistanceFieldText(float metres, int distUnit);
// The typed distance in metres: the whole text (blanks around it allowed, "," read as ".") as a
// number in the entry unit, converted; none when it is not a distance kit::isUsableDistance takes.
std::optional<float> typedRemoteDistance(std::string_view text, int distUnit);
inline constexpr const char* kRemoteDistanceRefused = "Enter a distance above 0 and at most 10 km";

// What leaving the settings screen stores. The distance field counts only when it changed since
// the screen loaded (or the unit did): an untouched field keeps the loaded distance to its last
// digit, and a refused one keeps it too.
struct SetupSpeedRForm {
    SetSpeedRemote controls;   // the controls' states; its distance is ignored
    std::string distanceText;  // the field as it is now
};
SetSpeedRemote setSpeedRemoteToStore(const SetupSpeedRForm& now, const SetSpeedRemote& loaded,
                                     const std::string& loadedText);

// Row heights of the settings table by the row's tag: with the speed meter role, tag 2 rows are
// 40 higher than the others; with the other roles only tag 0 rows show (the others are 0).
inline constexpr int kSetupRowAlways = 0, kSetupRowMeter = 1, kSetupRowSync = 2;
int setupSpeedRRowHeight(int rowTag, SpeedRMode mode, bool pad);

struct SetupSpeedRInfo {
    const char* title;
    const char* message;
};
// The help alert behind an info button, by its tag (1 to 5); none for other tags.
std::optional<SetupSpeedRInfo> setupSpeedRInfo(int tag);

}  // namespace meters
