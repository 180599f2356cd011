/*
 * Converts between the settings record and the plain values a settings screen works with, and
 * supplies the texts that go with them. controlsFor fills the controls from a record and
 * liveSetFrom builds a record from them, with the snapshot limit passing through text in both
 * directions. Distance fields take a separate path: acceptedDistanceText judges one field, and
 * distanceRowToStore combines two such answers with the row loaded earlier. The functions keep no
 * state between calls, so a result depends only on the arguments and the constant tables.
 */
#include "live/live_setup_form.h"

#include <algorithm>

#include <cctype>
#include <cmath>

#include "kit/dist_dict.h"
#include "kit/distance_range.h"
#include "platform/text/plain_number.h"

namespace live {

namespace {

// Does not move a value to the nearest end: with last 3 and fallback 0, an index of 9 gives 0, not
// 3.
int clampIndex(int v, int last, int fallback) { return v >= 0 && v <= last ? v : fallback; }

}  // namespace

// Indexes are checked again here because a record need not have come through decodeLiveSet; the
// lens falls back to 1, the others to 0.
LiveSetupControls controlsFor(const LiveSet& s) {
    LiveSetupControls c;
    c.speedUnit = clampIndex(s.speedBtn, kSpeedUnitCount - 1, 0);
    c.tracking = clampIndex(s.objectType, 2, 0);
    c.lens = clampIndex(s.cameraLens, 2, 1);
    c.autoReset = s.autoReset;
    c.voice = s.voice;
    c.voiceSpeed = s.voiceSpeed;
    c.snapShot = s.snapShot;
    c.snapSpeed = snapSpeedText(s.snapSpeed);
    c.sensitivity = s.sensitivity;
    c.flicker = clampIndex(s.flicker, 2, 0);
    return c;
}

LiveSet liveSetFrom(const LiveSetupControls& c) {
    LiveSet s;
    // Must come before the two table lookups, which use the checked index and would otherwise read
    // outside the arrays.
    s.speedBtn = clampIndex(c.speedUnit, kSpeedUnitCount - 1, 0);
    s.speedUnit = unitArray[s.speedBtn];
    s.unitCorr = corrArray[s.speedBtn];
    s.objectType = c.tracking;
    s.cameraLens = c.lens;
    s.autoReset = c.autoReset;
    s.voice = c.voice;
    s.voiceSpeed = c.voiceSpeed;
    s.snapShot = c.snapShot;
    // Unreadable text ends up as a limit of 0 here; snapSpeedReadable is the way to tell that
    // apart from a typed 0.
    s.snapSpeed = readSnapSpeed(c.snapSpeed);
    s.sensitivity = c.sensitivity;
    s.flicker = c.flicker;
    return s;
}

std::string snapSpeedText(double value) {
    std::string text = text::writeNumber(value);
    // Only a finite number without a point or exponent gets the suffix: "20" becomes "20.0", while
    // "1e+20" would be spoiled by it and stays.
    if (std::isfinite(value) && text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

namespace {
// Every comma becomes a point, so "12,5" is read as "12.5" and "1,000" as "1.000", not as a
// thousand. Infinities and NaN count as unreadable.
std::optional<double> snapSpeedNumber(std::string_view typed) {
    std::string text(typed);
    for (char& c : text)
        if (c == ',') c = '.';
    const std::optional<double> value = text::readDouble(text);
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}
}  // namespace

double readSnapSpeed(std::string_view typed) { return snapSpeedNumber(typed).value_or(0.0); }

bool snapSpeedReadable(std::string_view typed) {
    // An empty field is blank as well, since all_of holds for an empty range. The cast is needed
    // because isspace is undefined for negative char values.
    const bool blank = std::all_of(typed.begin(), typed.end(), [](char c) { return std::isspace((unsigned char)c); });
    return blank || snapSpeedNumber(typed).has_value();
}

// The result has two kinds of nothing: an empty string is an accepted empty field, nullopt a
// refused one. Accepted text comes back trimmed and with points for commas, so " 12,5 " gives
// "12.5"; the number itself is used only for checking.
std::optional<std::string> acceptedDistanceText(std::string_view typed, int unitIndex, bool rightField) {
    auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!typed.empty() && blank(typed.front())) typed.remove_prefix(1);
    while (!typed.empty() && blank(typed.back())) typed.remove_suffix(1);
    std::string text(typed);
    for (char& c : text)
        if (c == ',') c = '.';
    if (text.empty()) return text;
    const auto value = text::readDouble(text);
    if (!value) return std::nullopt;
    // A zero on the right means no separate distance, so it has to be let through before the range
    // check, which asks for a distance above 0.
    if (rightField && *value == 0) return text;
    // The range is checked in metres, so the same digits can be accepted in one unit and refused
    // in another.
    if (!kit::isUsableDistance(*value * kit::textLayoutMetresPerUnit(unitIndex))) return std::nullopt;
    return text;
}

// With "10" and an empty right field loaded in unit 0, typing "abc" and "5" stores "10" and "5" if
// the unit is still 0. If unit 1 is now selected, the loaded row is kept whole, because "10" would
// otherwise change its length.
std::optional<DistanceRow> distanceRowToStore(const DistanceRow& typed, const DistanceRow& loaded) {
    const auto distance = acceptedDistanceText(typed.distance, typed.unit, false);
    const auto distanceR = acceptedDistanceText(typed.distanceR, typed.unit, true);
    DistanceRow row;
    if (distance && distanceR) row = {*distance, *distanceR, typed.unit};
    else if (typed.unit != loaded.unit) row = loaded;
    else row = {distance.value_or(loaded.distance), distanceR.value_or(loaded.distanceR), typed.unit};
    // Tested after the row is put together, so it also covers an empty distance taken from the
    // loaded row. A right distance alone is not enough to store a row.
    if (row.distance.empty()) return std::nullopt;
    return row;
}

std::string snapSpeedCaption(int speedUnit) {
    // The index is checked before the lookup, so an unknown unit is captioned as m/s.
    return std::string("Only above speed (") + unitArray[clampIndex(speedUnit, kSpeedUnitCount - 1, 0)] + ")";
}

std::optional<std::string> trackingCaption(int tracking, bool newDevice) {
    if (newDevice) return std::nullopt;
    return tracking == 0 ? "Tracking mode (30 fps)" : "Tracking mode (15 fps)";
}

int rowHeight(int rowTag, int tracking) {
    // A height of 0 is what hides the row; rows with other tags keep 60 in each mode.
    if (rowTag == kObjectModeRowTag && tracking != 0) return 0;
    return 60;
}

// For "sr_Latn_RS" the loop skips "Latn", which has four letters, and returns "RS"; "es_419" gives
// "419". The search starts at the first separator, so a bare "de" is never taken for a region.
std::string regionCode(std::string_view localeId) {
    // Cut off an encoding or modifier ("en_GB.UTF-8", "de_DE@euro"), then look at the parts after
    // the language for a region: two letters or three digits (a script has four letters).
    localeId = localeId.substr(0, localeId.find_first_of(".@"));
    size_t start = localeId.find_first_of("_-");
    while (start != std::string_view::npos) {
        size_t end = localeId.find_first_of("_-", start + 1);
        // With no further separator the length is npos, which takes the rest of the string.
        std::string_view part = localeId.substr(start + 1, end == std::string_view::npos ? end : end - start - 1);
        bool letters = part.size() == 2 && std::isalpha(static_cast<unsigned char>(part[0])) &&
                       std::isalpha(static_cast<unsigned char>(part[1]));
        bool digits = part.size() == 3 && std::isdigit(static_cast<unsigned char>(part[0])) &&
                      std::isdigit(static_cast<unsigned char>(part[1])) &&
                      std::isdigit(static_cast<unsigned char>(part[2]));
        if (letters || digits) {
            std::string region(part);
            // Upper case lets "en_gb" match the exact comparisons in offersFeet.
            for (char& c : region) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            return region;
        }
        // Moves on to the next separator; after the last part this is npos and ends the loop.
        start = end;
    }
    return {};
}

// Expects upper-case codes as regionCode returns them; an empty region gives false.
bool offersFeet(std::string_view region) { return region == "UK" || region == "GB" || region == "US"; }

InfoText liveSetupInfo(int tag, bool newDevice) {
    switch (tag) {
    case 1: {
        std::string m =
            "'Object' means that anything that moves across the screen is tracked. The tracker will react to all "
            "types of changes (e.g. changing light).\n'Car' and 'Human' looks for a specific type of object "
            "(Car requires the detection model of the platform settings). This is usually the most reliable mode.";
        // The frame-rate note goes in before the closing line about the Guide, and only for older
        // devices, matching the 15 fps in trackingCaption.
        if (!newDevice)
            m += " These trackers puts a high demand on older devices like this. The frame rate is therefore reduced "
                 "to 15 fps.";
        m += "\nSee the Guide for more details.";
        return {"Tracking mode", m};
    }
    case 2:
        return {"Distance (required)",
                "    Measure the distance to the object's path with a tape measure, or one of the distance tools. "
                "Enter the distance in the left text-field.\n    Alternatively, you can measure a size on the object "
                "with 'Measure' below.\n    If you enter distances in both text-fields will the left value be used "
                "for objects passing from left to right, and the right field for objects going from right to left. "
                "Useful e.g. for cars in different lanes."};
    case 3:
        return {"Measure size", "Measure a size on the object to determine the distance."};
    case 4:
        return {"Auto-Start",
                "'Auto-start' resets the instrument 2 s after a measurement and enables Quorvex to register a new "
                "speed automatically."};
    case 5:
        return {"Save snapshot",
                "        A still image with speed imprinted is saved to the album folder (Quorvex in your Pictures folder) after "
                "each measurement.\n"
                "        You can also set a limit so only a speed over this limit results in a saved snapshot (the "
                "data is still logged)."};
    case 6:
        return {"Camera lens",
                "'Normal' is the wide camera of the platform settings (camera).\n'Tele' uses the tele camera "
                "(camera_tele) if one is set; otherwise, it will apply a 2x digital zoom.\n'Wide' is the ultra-wide "
                "camera (camera_ultra_wide), if one is set."};
    case 7:
        return {"Sensitivity",
                "    The sensitivity slider controls the amount of motion required to activate the tracking. Increase "
                "the value if Quorvex fails to detect the object, decrease if you get unwanted readings from "
                "background motion or camera shaking."};
    case 8:
        return {"Light flicker",
                "Artificial light can cause a flicker which the camera interprets as motion. You can try this "
                "setting if the detection zones are blinking continuously. Set it to 50 Hz or 60 Hz, depending on "
                "the current in your area."};
    default:
        // An unknown tag still gets a title, with an empty message.
        return {"Setup", ""};
    }
}

}  // namespace live
