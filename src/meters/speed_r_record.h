#pragma once
// The timing meter's settings, the record "setSpeedRemote" (numbers under six keys, written whole
// by its settings screen when it is left), its unit table and what a result is worth in a unit.
#include <optional>
#include <string>
#include <string_view>

#include "platform/store/value.h"

namespace meters {

inline constexpr char kSetSpeedRemoteKey[] = "setSpeedRemote";
// The record's keys.
inline constexpr char kModeKey[] = "mode";
inline constexpr char kDistanceKey[] = "distance";
inline constexpr char kDistUnitKey[] = "distUnit";
inline constexpr char kSpeedUnitKey[] = "speedUnit";
inline constexpr char kSnapShotKey[] = "snapShot";
inline constexpr char kAutoResetKey[] = "autoReset";

// The device's role: the index of the settings screen's mode control.
enum class TimingMode { none = 0, startSender = 1, diravErovi = 2 };

struct SpeedRSettings {
    TimingMode mode = TimingMode::none;
    float distance = 0;  // metres between the two devices' lines
    int distUnit = 0;    // the unit the distance is entered in: 0 metres, 1 feet
    int speedUnit = 0;   // index into kSpeedUnits
    bool snapShot = false;
    bool autoReset = false;
    bool operator==(const SpeedRSettings&) const = default;
};

struct SpeedUnit {
    const char* text;  // as shown after the value: it begins with a blank
    double factor;     // from m/s; 0: the value is the interval in seconds
};
inline constexpr SpeedUnit kSpeedUnits[] = {
    {" m/s", 1}, {" km/h", 3.6}, {" mph", 2.237}, {" knot", 1.944}, {" s", 0}};
inline constexpr int kTimingUnitCount = 5;

// The stored record; all zeros when none is stored or it is no dictionary. A key missing or of
// another type reads as 0; an index out of range reads as 0; a distance that is not finite or
// below 0 reads as 0.
SpeedRSettings readSetSpeedRemote(const std::optional<store::Value>& stored);
// The record as the settings screen stores it: all six keys.
store::Dictionary setSpeedRemoteRecord(const SpeedRSettings& settings);

const SpeedUnit& speedUnit(int index);  // index 0 for one out of range

// The value shown for an interval (finish - start, seconds, above 0): distance x factor /
// interval, or the interval itself with the time unit.
double timingValue(double interval, double distance, int speedUnit);
// Fraction digits of a shown value, decided on its single-precision value: 2 below 10, 1 up to
// 99.9, else 0.
int timingDecimals(float value);
// The snapshot's value line: "%.1f" of the value, a blank and the unit text (two blanks before it).
std::string snapshotValueText(double value, std::string_view unitText);

// The distance field of the settings screen: the text with "," read as "." (its leading number, 0
// without one), in metres (x 0.305 from feet). And back: the stored metres in the entry unit, a
// plain number of up to seven significant digits.
float distanceFromField(std::string_view text, int distUnit);
std::string distanceFieldText(float metres, int distUnit);

}  // namespace meters
