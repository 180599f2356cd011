/*
 * Converts the timing settings form to and from what is stored. The loaded distance becomes field
 * text; when the form is left, that text is compared with the current one, parsed if it changed,
 * and merged with the controls into settings, from which the record is made. The caller has to
 * keep both the loaded settings and the exact text first shown, because the merge depends on them.
 * Row heights and help texts for the same form are worked out here as well.
 */
#include "meters/setup_speed_r_form.h"

#include <algorithm>
#include <cmath>

#include "kit/dist_dict.h"
#include "kit/distance_range.h"
#include "platform/text/plain_number.h"

namespace meters {

namespace {

// The factor by which a typed number is multiplied to get metres; every unit but 1 is taken as
// metres already.
double metresPerEntryUnit(int distUnit) { return distUnit == 1 ? kit::kFeetPerUnit : 1.0; }

// Nothing is copied, so the caller's text must live as long as the returned view.
std::string_view trimmed(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

// A distance of 0, a negative one and a NaN all fail the comparison and leave the field empty.
std::string remoteDistanceFieldText(float metres, int distUnit) {
    return metres > 0 ? distanceFieldText(metres, distUnit) : std::string();
}

// Blanks go first and commas become points before the number is read, so " 2,5 " in metres gives
// 2.5. Empty text and unusable distances return no value, which the merge below takes as a reason
// to keep the old distance.
std::optional<float> typedRemoteDistance(std::string_view typed, int distUnit) {
    std::string text(trimmed(typed));
    std::replace(text.begin(), text.end(), ',', '.');
    const auto number = text::readDouble(text);
    if (!number) return std::nullopt;
    const double metres = *number * metresPerEntryUnit(distUnit);
    // The double is tested before it is narrowed to a float, so a huge number is refused here and
    // never reaches the cast.
    if (!kit::isUsableDistance(metres)) return std::nullopt;
    return static_cast<float>(metres);
}

SpeedRSettings settingsToStore(const SetupSpeedRForm& now, const SpeedRSettings& loaded,
                               const std::string& loadedText) {
    SpeedRSettings out = now.controls;
    // Whatever distance the controls carry is dropped here; the loaded one stands unless the field
    // supplies a better one.
    out.distance = loaded.distance;
    // With 40 loaded and "abc" typed, the field counts as changed but yields no number, so 40 is
    // stored again. With the text untouched and the unit unchanged, parsing is skipped and the
    // loaded value keeps its full precision.
    const bool touched = now.distanceText != loadedText || now.controls.distUnit != loaded.distUnit;
    if (touched)
        if (const auto typed = typedRemoteDistance(now.distanceText, now.controls.distUnit)) out.distance = *typed;
    return out;
}

// The shared writer builds the record, and the distance key is then removed when none is set, so
// that "no distance" is stored as a missing key. Erasing a key that is not there does nothing.
store::Dictionary setupSpeedRRecord(const SpeedRSettings& settings) {
    store::Dictionary record = setSpeedRemoteRecord(settings);
    if (!(settings.distance > 0)) record.erase(kDistanceKey);
    return record;
}

// Only one mode shows the whole table, with its sync row 40 higher than the rest: 90 against 50,
// or 110 against 70 on a pad. In the other modes, rows not tagged to show always collapse to 0.
int setupSpeedRRowHeight(int rowTag, TimingMode mode, bool pad) {
    const int base = pad ? 70 : 50;
    if (mode == TimingMode::diravErovi) return rowTag == kSetupRowSync ? base + 40 : base;
    return rowTag == kSetupRowAlways ? base : 0;
}

// The result points to literals and can be kept freely; a tag outside 1 to 5 gives no value.
std::optional<SetupSpeedRInfo> setupSpeedRInfo(int tag) {
    switch (tag) {
        case 1:
            return SetupSpeedRInfo{"Mode",
                                   "Select one of devices to be the 'Start Sender' and the other to be the "
                                   "'Finish Timer'.\nCheck that WiFi is on and synchronize."};
        case 2:
            return SetupSpeedRInfo{
                "Auto Reset", "The system will reset 3 s after the last mesurement and be ready for a new one."};
        case 3:
            return SetupSpeedRInfo{"Distance",
                                   "The distance between the two devices. More precisely, the distance between two "
                                   "points on the measuring path that lies within the red rectangles"};
        case 4:
            return SetupSpeedRInfo{
                "Auto Reset and Snap",
                "'Auto reset' resets the instrument 3 s after a measurement and enables Quorvex to register a new "
                "speed. \n'Save snap shot' means that a frame from the video with the speed imprinted is saved to "
                "your pictures folder after each measurement. "};
        case 5:
            return SetupSpeedRInfo{
                "Results",
                "The graph shows the detected horisontal position (x) versus time. The slope of the fitted line is "
                "used to calculate the speed. \nThe closer the points fall to the straight the more reliable the "
                "result is. Between 10-40 tracked points usually gives the best results. If outside these limits, "
                "try changing the frame rate, your distance to the object or the zoom."};
        default:
            return std::nullopt;
    }
}

}  // namespace meters
