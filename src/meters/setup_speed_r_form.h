#pragma once
// What Divad E's settings screen shows and stores, apart from its widgets: the distance field, the
// record it stores when it is left, the row heights by role, and the help texts. The record itself
// is meters/speed_r_record.h.
#include <optional>
#include <string>
#include <string_view>

#include "meters/speed_r_record.h"

namespace meters {

// The distance as its field shows it in the entry unit (up to seven significant digits, "." as
// the mark: "100" for 30.5 m in feet); empty for none.
std::string remoteDistanceFieldText(float metres, int distUnit);
// The typed distance in metres: the whole text (blanks around it allowed, "," read as ".") as a
// number in the entry unit, converted; none when it is not a distance kit::isUsableDistance takes.
std::optional<float> typedRemoteDistance(std::string_view text, int distUnit);
inline constexpr const char* kRemoteDistanceRefused = "Enter a distance above 0 and at most 10 km";

// What leaving the settings screen stores. The distance field counts only when it changed since
// the screen loaded (or the unit did): an untouched field keeps the loaded distance to its last
// digit, and a refused one keeps it too.
struct SetupSpeedRForm {
    SpeedRSettings controls;   // the controls' states; its distance is ignored
    std::string distanceText;  // the field as it is now
};
SpeedRSettings settingsToStore(const SetupSpeedRForm& now, const SpeedRSettings& loaded,
                               const std::string& loadedText);
// The stored record, without a distance when there is none: a distance that is not above 0 is
// never stored.
store::Dictionary setupSpeedRRecord(const SpeedRSettings& settings);

// Row heights of the settings table by the row's tag: with the speed meter's role, tag 2 rows are
// 40 higher than the others; with the other roles only tag 0 rows show (the others are 0).
inline constexpr int kSetupRowAlways = 0, kSetupRowMeter = 1, kSetupRowSync = 2;
int setupSpeedRRowHeight(int rowTag, TimingMode mode, bool pad);

struct SetupSpeedRInfo {
    const char* title;
    const char* message;
};
// The help alert behind an info button, by its tag (1 to 5); none for other tags.
std::optional<SetupSpeedRInfo> setupSpeedRInfo(int tag);

}  // namespace meters
