#pragma once
// What the Live Speed settings screen shows and stores, apart from its widgets: the controls'
// values to and from the settings record, the captions that follow them, the row heights and the
// help texts.
#include <string>
#include <string_view>
#include <optional>

#include "live/live_set.h"

namespace live {

// The settings screen's controls, as values.
struct LiveSetupControls {
    int speedUnit = 0;        // segment of the speed unit
    int tracking = 0;         // 0 object, 1 car, 2 human
    int lens = 1;             // 0 wide, 1 normal, 2 tele
    bool autoReset = false;
    bool voice = false;
    float voiceSpeed = 0.5f;
    bool snapShot = false;
    std::string snapSpeed;    // the snapshot-limit field
    float sensitivity = 0.8f;
    int flicker = 0;          // 0 off, 1 50 Hz, 2 60 Hz
};

LiveSetupControls controlsFor(const LiveSet& set);
// The record as the controls leave it; the three unit members from the unit tables.
LiveSet liveSetFrom(const LiveSetupControls& controls);

// A speed limit as the field shows it: the plain decimal text, "0.0" for 0, "20.0" for 20.
std::string snapSpeedText(double value);
// The field's text as a number, with "," or "." as the decimal mark; 0 when it is not one.
double readSnapSpeed(std::string_view text);
// Whether the field's text reads as a number (blank counts as 0); what is said under it when not.
bool snapSpeedReadable(std::string_view text);
inline constexpr const char* kSnapSpeedRefused = "Not a number: 0 is stored, so every speed gets a snapshot";

// The distance fields. A field is accepted when its text (blanks around it ignored, "," or "." as
// the decimal mark) is a distance above 0 and at most 10 km in the chosen unit; the left field
// also when it is empty (no distance), the right one also when it is empty or 0 (none).
// Gives the text the record stores, none when the field is refused.
std::optional<std::string> acceptedDistanceText(std::string_view typed, int unitIndex, bool rightField);
inline constexpr const char* kDistanceRefused = "Enter a distance above 0 and at most 10 km";
inline constexpr const char* kDistanceRRefused = "Leave empty or enter a distance above 0 and at most 10 km";

// The distance row as the record gets it: the two fields' texts and the unit segment.
struct DistanceRow {
    std::string distance, distanceR;
    int unit = 0;
    bool operator==(const DistanceRow&) const = default;
};
// What leaving the screen stores: the row as typed when both fields are accepted; a refused
// field keeps the text it was loaded with. Those texts are lengths in the loaded unit, so with a
// refused field and another unit selected the whole row stays as loaded. None when the row has
// no distance: nothing is stored (and a stored distance the user emptied is removed), so a
// measurement says that no distance is set instead of measuring at a made-up one.
std::optional<DistanceRow> distanceRowToStore(const DistanceRow& typed, const DistanceRow& loaded);

// "Only above speed (km/h)".
std::string snapSpeedCaption(int speedUnit);
// On a device too slow for the car and human modes at 30 fps: the tracking row's caption; none
// on a newer device, whose caption stays as laid out.
std::optional<std::string> trackingCaption(int tracking, bool newDevice);

// Rows tagged 1 belong to the object mode only and are hidden (height 0) in the others.
inline constexpr int kObjectModeRowTag = 1;
int rowHeight(int rowTag, int tracking);

// The region part of a locale id ("en_GB" -> "GB", "sr_Latn_RS" -> "RS"); empty when none.
std::string regionCode(std::string_view localeId);
// Regions that measure in feet as well: the unit control is shown there.
bool offersFeet(std::string_view region);

struct InfoText {
    std::string title;
    std::string message;
};
// The help alert behind each info button, by the button's tag.
InfoText liveSetupInfo(int tag, bool newDevice);

}  // namespace live
