/*
 * Does the text work behind a settings form: it turns stored distances into field text, parses
 * that text back, tidies a field when editing ends, and supplies a caption and the help texts. A
 * field holds one distance or two separated by a semicolon, which leaves the comma free as a
 * decimal mark. Parsing reads commas as points first, so text shown in either locale reads back.
 * The functions keep no state and touch no widget; alerts and new texts are returned for the
 * caller to apply.
 */
#include "meters/setup_speed_m_form.h"

#include <utility>

#include "kit/csv_field.h"
#include "meters/speed_m_set.h"
#include "kit/dist_dict.h"
#include "kit/distance_range.h"
#include "platform/text/leading_number.h"
#include "platform/text/locale.h"
#include "platform/text/plain_number.h"

namespace meters {

namespace {

// One decimal is kept, so 11.52 shows as 11.5, or as 11,5 where the locale uses a comma.
std::string shownDistance(double value) {
    return kit::withDecimalMark(text::writeFixed(value, 1), text::usesDecimalComma() ? "," : ".");
}

// The number is returned in the unit it was typed in; the metres serve only to test whether it is
// usable. Text that starts with no number counts as 0.
float typedPart(std::string_view part, int unitIndex) {
    const double value = text::leadingNumber(part).value_or(0);
    const double metres = value * kit::textLayoutMetresPerUnit(unitIndex);
    return kit::isUsableDistance(metres) ? static_cast<float>(value) : 0.0f;
}

std::string replaced(std::string_view in, char from, char to) {
    std::string out(in);
    for (char& c : out)
        if (c == from) c = to;
    return out;
}

}  // namespace

// No record gives an empty field, but a record lacking its first distance shows that distance as
// zero. With 11.5 and 13.2 stored, a comma locale shows "11,5;13,2".
std::string distanceFieldTextM(const std::optional<store::Value>& distDict) {
    const auto fields = kit::readDistDictLeading(distDict);
    if (!fields) return {};
    const double distance = fields->distance.value_or(0);
    const double distanceR = fields->distanceR.value_or(0);
    if (distanceR > 0) return shownDistance(distance) + ";" + shownDistance(distanceR);
    return shownDistance(distance);
}

TypedDistances typedDistancesM(std::string_view text, int unitIndex) {
    // This copy must outlive the two parts below, which are views into it.
    const std::string dotted = replaced(text, ',', '.');
    const size_t split = dotted.find(';');
    TypedDistances out;
    // Without a semicolon the split position is the largest possible size, so this takes the whole
    // text as the first distance.
    out.distance = typedPart(std::string_view(dotted).substr(0, split), unitIndex);
    // The test is needed because adding 1 to "not found" wraps to 0, and the whole text would then
    // be read as the second distance too. Without a semicolon the second distance stays 0.
    if (split != std::string::npos) out.distanceR = typedPart(std::string_view(dotted).substr(split + 1), unitIndex);
    return out;
}

// The branches are tried in order and the first match ends the matter, so quotes win over
// separators, and separators over the threshold rule. The first three apply to both fields. A
// result without text tells the caller to leave the field as typed.
FieldEdit endFieldEditing(std::string_view text, bool thresholdField) {
    FieldEdit edit;
    const std::string dotted = replaced(text, ',', '.');
    // Quotes suggest feet and inches: 5'11 is replaced by "0" and explained in the alert, since
    // reading just its leading number would pass for 5.
    if (dotted.find('\'') != std::string::npos || dotted.find('"') != std::string::npos) {
        edit.alert = {"Use decimals", "The distance must be entered as decimal value (. or ,)"};
        edit.text = "0";
    } else if (dotted.find(';') != std::string::npos) {
        // Two distances, as typed.
    } else if (dotted.find(':') != std::string::npos) {
        // The replacement works on the text as typed, not on the dotted copy, so the user's
        // decimal commas survive: "11,5:13,2" becomes "11,5;13,2".
        edit.text = replaced(text, ':', ';');
    } else if (thresholdField) {
        // A threshold above 0 asks for the snapshot switch to go on. An empty or zero threshold
        // only leaves the flag false, which is no request to switch it off.
        edit.snapOn = text::leadingNumber(dotted).value_or(0) > 0;
    }
    return edit;
}

// An index outside the table takes the first unit. The opening words are made a std::string first
// because two plain character pointers cannot be added.
std::string snapSpeedCaptionM(int speedIndex, bool changed) {
    const char* unit = speedIndex >= 0 && speedIndex < kSpeedUnitCount ? speedUnitM[speedIndex] : speedUnitM[0];
    return std::string(changed ? "Only above (" : "Only above speed (") + unit + ")";
}

// The tags are the link to the info buttons, so renumbering a case here means renumbering its
// button as well. An unknown tag gives no value, and the caller must check for that before showing
// anything.
std::optional<SetupInfoM> setupSpeedMInfo(int tag) {
    switch (tag) {
        case 1:
            return SetupInfoM{"Direction",
                              "Set the direction if you whish to only measure objects coming from that direction."};
        case 2:
            return SetupInfoM{
                "Distance (required)",
                "Measure the distance to the path of the object with a tape measure, or one of the distance tools. The "
                "distance can be set before or after the test. \nAlternatively, you can measure a size on the object "
                "with 'Object size' after it has passed. \nIf you enter two distances separated by a ';'  the first "
                "value will be used for objects approaching from the left and the second for objects coming from the "
                "right, e.g. 11.5;13.2"};
        case 3:
            return SetupInfoM{"Measure size",
                              "Enter the object size in m (ft). Use two fingers (anywhere in the view) to Drag, Pinch "
                              "and Rotate so the lines encompass the object as closely as possible.\nIf there is motion "
                              "blur, measure cross (perpendicular to) the motion direction."};
        case 4:
            return SetupInfoM{"Auto reset",
                              "'Auto reset' resets the instrument 2 s after a measurement and enables Quorvex to "
                              "register a new speed."};
        case 5:
            return SetupInfoM{"Save snap shot",
                              "A frame from the video with the speed imprinted is saved to your pictures folder after "
                              "each measurement.\nYou can also set a limit so only speed over a certain level results in a "
                              "saved snap shot (the data is still logged)."};
        case 6:
            return SetupInfoM{"Save and send data",
                              "The speed, distance and date are saved. The saved speeds can be viewed in the 'Results "
                              "'view.  \nAll saved data in the log file can be emailed, they are both included in the "
                              "mail and attached as a CSV-file (open in e.g. Excel or Numbers)."};
        case 7:
            return SetupInfoM{"Sensitivity",
                              "The sensitivity slider controls the amount of motion required to activate the tracking. "
                              "Increase the value if Quorvex fails to detect the object, decrease if you get unwanted "
                              "readings from background motion or a shaking camera."};
        case 8:
            return SetupInfoM{"Frame rate",
                              "The frame rate chosen here is kept with the settings, but Duroz I does not use it: the "
                              "camera runs at 30 frames a second, or at 10 with 'Slow object' on.\nFor slow or distant "
                              "objects switch on 'Slow object'; for fast ones leave it off."};
        case 9:
            return SetupInfoM{"Remote camera",
                              "Connects to a second computer running 'Remote Cam', which takes a still of the object "
                              "when Duroz I detects it and stamps the measured speed on it. The label at the top right "
                              "of the Duroz I screen says 'Connecting', then 'Connected'."};
        case 10:
            return SetupInfoM{"Slow object",
                              "This setting improves the tracking for slow or distant objects by lowering the frame "
                              "rate.\n'Slow' in this case means that it takes several seconds for the object to pass "
                              "over the screen."};
        default:
            return std::nullopt;
    }
}

}  // namespace meters
