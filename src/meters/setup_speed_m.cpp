/*
 * Reads the speed meter's settings from a stored dictionary and builds the dictionary to store.
 * Reading starts from a struct of defaults and overwrites it key by key through small helpers, so
 * a partial or damaged record still gives complete settings. The key names in the reader and the
 * writer must stay equal, or a setting silently falls back to its default.
 */
#include "meters/setup_speed_m.h"

#include <cmath>

namespace meters {

namespace {

// The pointer leads into the record itself and is good only while the record lives unchanged.
const store::Value* member(const store::Dictionary& record, const char* key) {
    auto it = record.find(key);
    return it == record.end() ? nullptr : &it->second;
}

// A missing key and a bad index are treated differently: without "fps" the default 1 is kept,
// while a stored 7 among three segments gives 0.
int indexOf(const store::Dictionary& record, const char* key, int segments, int fallback) {
    const store::Value* v = member(record, key);
    if (v == nullptr) return fallback;
    const int64_t i = v->toInteger();
    return i >= 0 && i < segments ? static_cast<int>(i) : 0;
}

bool truthOf(const store::Dictionary& record, const char* key) {
    const store::Value* v = member(record, key);
    return v != nullptr && v->toBool();
}

// Only NaN and infinities are turned away; a finite number outside the slider's range is passed on
// as it is.
float sliderOf(const store::Dictionary& record, const char* key, float fallback) {
    const store::Value* v = member(record, key);
    if (v == nullptr) return fallback;
    const float f = v->toFloat();
    return std::isfinite(f) ? f : fallback;
}

}  // namespace

bool hasSetupSpeedM(const std::optional<store::Value>& stored) {
    return stored && stored->is<store::Dictionary>();
}

SetupSpeedM readSetupSpeedM(const std::optional<store::Value>& stored) {
    SetupSpeedM s;
    const store::Dictionary* record = stored ? stored->get<store::Dictionary>() : nullptr;
    if (record == nullptr) return s;
    s.direction = indexOf(*record, "direction", 3, s.direction);
    // The number of segments comes from the unit table, so an added unit is accepted here without
    // further change.
    s.speedIndex = indexOf(*record, "speedIndex", static_cast<int>(kSpeedUnitsM.size()), s.speedIndex);
    s.autoReset = truthOf(*record, "autoReset");
    s.voice = truthOf(*record, "voice");
    s.voiceSpeed = sliderOf(*record, "voiceSpeed", s.voiceSpeed);
    s.saveSnap = truthOf(*record, "saveSnap");
    // A value that has no text form leaves the default threshold "0" in place.
    if (const store::Value* v = member(*record, "snapSpeed"))
        if (auto text = v->toString()) s.snapSpeed = *text;
    s.sensitivity = sliderOf(*record, "sensitivity", s.sensitivity);
    s.fps = indexOf(*record, "fps", 3, s.fps);
    s.remoteCam = truthOf(*record, "remoteCam");
    s.slow = truthOf(*record, "slow");
    return s;
}

// The indices are widened to 64 bits so that they are stored as integers, while switches and
// sliders keep their own types.
store::Dictionary setupSpeedMRecord(const SetupSpeedM& s) {
    return {{"direction", int64_t{s.direction}},
            {"speedIndex", int64_t{s.speedIndex}},
            {"autoReset", s.autoReset},
            {"voice", s.voice},
            {"voiceSpeed", s.voiceSpeed},
            {"saveSnap", s.saveSnap},
            {"snapSpeed", s.snapSpeed},
            {"sensitivity", s.sensitivity},
            {"fps", int64_t{s.fps}},
            {"remoteCam", s.remoteCam},
            {"slow", s.slow}};
}

// The index is tested before the table is used, so a negative or too large one cannot read outside
// it.
const char* speedUnitM(int speedIndex) {
    return speedIndex >= 0 && speedIndex < static_cast<int>(kSpeedUnitsM.size()) ? kSpeedUnitsM[speedIndex]
                                                                                 : kSpeedUnitsM[0];
}

}  // namespace meters
