/*
 * Translates a timing pair's settings between the stored dictionary, the struct the program works
 * with and the text of the distance field. On the way in, the record is read into the struct and
 * its distance turned into field text; on the way out, the text is parsed, merged with the loaded
 * settings and written as a dictionary. Distances are in metres everywhere except in the field
 * text, which is in the chosen entry unit. The functions share no state, so the caller must keep
 * the loaded settings and the loaded text until it stores.
 */
#include "meters/set_speed_remote.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "kit/distance_range.h"
#include "platform/text/plain_number.h"

namespace meters {

namespace {

// Showing divides by this factor and typing multiplies by it, so the two cancel: 100 typed in feet
// is 30.5 m and shows as 100 again. Any unit other than 1 counts as metres.
double metresPerEntryUnit(int distUnit) { return distUnit == 1 ? kFeetToMetres : 1.0; }

// The result is a view into the caller's characters and must not outlive them. Text that is empty
// or all blanks ends as an empty view, because both loops test for that before looking at an end
// character.
std::string_view trimmed(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

std::optional<SetSpeedRemote> readSetSpeedRemote(const std::optional<store::Value>& stored) {
    // An absent value and a value that is not a dictionary both end as a null pointer here, so one
    // test covers them.
    const store::Dictionary* d = stored ? stored->get<store::Dictionary>() : nullptr;
    if (d == nullptr) return std::nullopt;
    auto value = [&](const char* key) -> const store::Value* {
        const auto it = d->find(key);
        return it == d->end() ? nullptr : &it->second;
    };
    // The range is tested on the 64-bit number before it is narrowed, so a stored 4294967297
    // becomes 0 instead of wrapping round to 1. The upper bound is inclusive: with 5 speed units
    // it is 4, and a stored 5 reads as 0.
    auto index = [&](const char* key, int high) {
        const store::Value* v = value(key);
        const int64_t i = v ? v->toInteger() : 0;
        return i >= 0 && i <= high ? static_cast<int>(i) : 0;
    };
    SetSpeedRemote s;
    s.mode = static_cast<SpeedRMode>(index("mode", 2));
    s.distUnit = index("distUnit", 1);
    s.speedUnit = index("speedUnit", kSpeedRUnitCount - 1);
    // A stored distance must pass the same test as a typed one, so a record cannot bring in a
    // distance that the field would refuse.
    if (const store::Value* v = value("distance")) {
        const float metres = v->toFloat();
        s.distance = kit::isUsableDistance(metres) ? metres : 0;
    }
    if (const store::Value* v = value("snapShot")) s.snapShot = v->toBool();
    if (const store::Value* v = value("autoReset")) s.autoReset = v->toBool();
    return s;
}

store::Dictionary setSpeedRemoteRecord(const SetSpeedRemote& s) {
    store::Dictionary d;
    d["mode"] = store::Value(static_cast<int64_t>(s.mode));
    // Leaving the key out still reads back as 0, since the reader keeps the struct's default for a
    // missing key.
    if (s.distance > 0) d["distance"] = store::Value(s.distance);
    d["distUnit"] = store::Value(static_cast<int64_t>(s.distUnit));
    d["speedUnit"] = store::Value(static_cast<int64_t>(s.speedUnit));
    d["snapShot"] = store::Value(s.snapShot);
    d["autoReset"] = store::Value(s.autoReset);
    return d;
}

// The negated comparison also sends a NaN to the empty text, which a plain test for 0 or less
// would let through.
std::string remoteDistanceFieldText(float metres, int distUnit) {
    if (!(metres > 0)) return {};
    // Seven digits hide the rounding of a float: 10 feet is kept as about 3.04999995 m, which
    // divides back to 9.9999998 and is shown as 10. The conversion ignores the locale, so the mark
    // is a point, and its longest result is far shorter than the 32 characters of the buffer.
    const double shown = metres / metresPerEntryUnit(distUnit);
    std::array<char, 32> buffer{};
    const auto r = std::to_chars(buffer.data(), buffer.data() + buffer.size(), shown, std::chars_format::general, 7);
    return std::string(buffer.data(), r.ptr);
}

// The text is copied because the comma is replaced in place. In feet, "1,5" becomes 1.5 and gives
// 0.4575 m.
std::optional<float> typedRemoteDistance(std::string_view typed, int distUnit) {
    std::string text(trimmed(typed));
    std::replace(text.begin(), text.end(), ',', '.');
    const auto number = text::readDouble(text);
    if (!number) return std::nullopt;
    const double metres = *number * metresPerEntryUnit(distUnit);
    // The test is made on metres, after the conversion, so the limits are the same physical
    // distance whichever unit was typed.
    if (!kit::isUsableDistance(metres)) return std::nullopt;
    return static_cast<float>(metres);
}

SetSpeedRemote setSpeedRemoteToStore(const SetupSpeedRForm& now, const SetSpeedRemote& loaded,
                                     const std::string& loadedText) {
    // Everything comes from the controls except the distance, which starts as the loaded one and
    // is replaced only by a typed distance that can be used.
    SetSpeedRemote out = now.controls;
    out.distance = loaded.distance;
    // Text is compared with text because the field shows a rounded number; parsing an untouched
    // field could shift the stored distance slightly. A change of unit counts as a change too:
    // "100" loaded in metres and left as it is under feet now means 30.5 m.
    const bool touched = now.distanceText != loadedText || now.controls.distUnit != loaded.distUnit;
    if (touched)
        if (const auto typed = typedRemoteDistance(now.distanceText, now.controls.distUnit)) out.distance = *typed;
    return out;
}

// In the speed meter role a sync row is 90 high, or 110 on a pad, and other rows are 50 or 70. In
// the other roles a height of 0 hides all but the rows tagged to show always.
int setupSpeedRRowHeight(int rowTag, SpeedRMode mode, bool pad) {
    const int base = pad ? 70 : 50;
    if (mode == SpeedRMode::speedMeter) return rowTag == kSetupRowSync ? base + 40 : base;
    return rowTag == kSetupRowAlways ? base : 0;
}

// The texts are string literals, so the pointers in the result stay valid for the whole run and
// need no owner.
std::optional<SetupSpeedRInfo> setupSpeedRInfo(int tag) {
    switch (tag) {
        case 1:
            return SetupSpeedRInfo{"Mode",
                                   "Select one of devices to be the 'Start Sender' and the other to be the "
                                   "'Duroz Ieter'.\nCheck that WiFi is on and synchronize."};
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
                "the camera roll after each measurement. "};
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
