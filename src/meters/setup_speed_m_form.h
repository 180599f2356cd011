#pragma once
// What Duroz I's settings screen shows and stores, apart from its widgets: the distance field (one
// distance, or two joined by ";" for objects from the left and from the right), the end of editing
// in a field, the threshold's caption and the help texts.
#include <optional>
#include <string>
#include <string_view>

#include "platform/store/value.h"

namespace meters {

// The distance field for a stored record: one decimal with the locale's mark and no grouping, so
// that the text reads back; both distances joined by ";" when the right one is above 0. Empty
// without a record.
std::string distanceFieldTextM(const std::optional<store::Value>& distDict);

// The distances a field's text stands for, "," read as ".": the number each part starts with
// (0 when it starts with none). A distance that cannot be measured at (not above 0, beyond 10 km
// in the chosen unit) reads 0: no distance set.
struct TypedDistances {
    float distance = 0, distanceR = 0;
};
TypedDistances typedDistancesM(std::string_view text, int unitIndex);

// What ending the editing of the distance or threshold field does: the field's new text (none:
// unchanged), an alert, and whether the snapshot switch turns on.
struct FieldEdit {
    std::optional<std::string> text;
    std::optional<std::pair<std::string, std::string>> alert;  // title, message
    bool snapOn = false;
};
FieldEdit endFieldEditing(std::string_view text, bool thresholdField);

// "Only above speed (km/h)" as the screen opens, "Only above (km/h)" once the unit is changed.
std::string snapSpeedCaptionM(int speedIndex, bool changed);

struct SetupInfoM {
    std::string title, message;
};
// The help behind the info buttons, tags 1 to 10; none for other tags.
std::optional<SetupInfoM> setupSpeedMInfo(int tag);

}  // namespace meters
