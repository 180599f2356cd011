/*
 * Turns the Live Speed settings into JSON bytes and back, and moves those bytes in and out of the
 * user defaults. Reading runs from readLiveSet through decodeLiveSet, which first fetches the
 * members by type with the small read helpers and only then checks their ranges. A missing or
 * wrongly typed member costs the whole record, an out-of-range value just its own member or the
 * unit group. The caller's record is assigned only after both steps succeed. The two tables pair
 * by index, and that index is what speedBtn stores.
 */
#include "live/live_set.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/store/user_defaults.h"

namespace live {

const char* const unitArray[kSpeedUnitCount] = {"m/s", "km/h", "mph", "knot"};
// Each factor multiplies metres per second and must stay at the index of its name in unitArray: 10
// m/s at index 1 is 10 * 3.6 = 36 km/h.
const double corrArray[kSpeedUnitCount] = {1.0, 3.6, 2.237, 1.944};

std::vector<uint8_t> encodeLiveSet(const LiveSet& s) {
    // These keys have to match the ones decodeLiveSet looks up; a key renamed on one side only
    // makes it refuse the record.
    nlohmann::json j = {
        {"speedBtn", s.speedBtn},       {"speedUnit", s.speedUnit},   {"unitCorr", s.unitCorr},
        {"objectType", s.objectType},   {"autoReset", s.autoReset},   {"voice", s.voice},
        {"voiceSpeed", s.voiceSpeed},   {"snapShot", s.snapShot},     {"snapSpeed", s.snapSpeed},
        {"cameraLens", s.cameraLens},   {"sensitivity", s.sensitivity}, {"flicker", s.flicker},
    };
    // Invalid UTF-8 in the unit text is replaced rather than thrown on.
    std::string text = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return {text.begin(), text.end()};
}

namespace {

using nlohmann::json;

// A number written with a fraction, such as 2.0, is not an integer to the JSON library and is
// refused here.
bool readInt(const json& j, const char* key, int64_t& out) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_number_integer()) return false;
    if (it->is_number_unsigned()) {
        uint64_t u = it->get<uint64_t>();
        // Saturates instead of casting, since 18446744073709551615 would turn into -1; as
        // INT64_MAX it stays a large index that the range checks turn down.
        out = u > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(u);
    } else {
        out = it->get<int64_t>();
    }
    return true;
}
// Whole numbers pass too, so a factor stored as 1 reads as 1.0.
bool readNumber(const json& j, const char* key, double& out) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_number()) return false;
    out = it->get<double>();
    return true;
}
bool readBool(const json& j, const char* key, bool& out) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_boolean()) return false;
    out = it->get<bool>();
    return true;
}
bool readText(const json& j, const char* key, std::string& out) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_string()) return false;
    out = it->get<std::string>();
    return true;
}

// The comparison is done in 64 bits before narrowing, so 4294967296 gives the fallback rather than
// wrapping to 0.
int indexOr(int64_t v, int64_t last, int fallback) {
    return v >= 0 && v <= last ? static_cast<int>(v) : fallback;
}

}  // namespace

std::optional<LiveSet> decodeLiveSet(const std::vector<uint8_t>& bytes) {
    // With exceptions off, malformed text gives a discarded value, which is not an object and so
    // fails the next test.
    json j = json::parse(bytes.begin(), bytes.end(), nullptr, /*allow_exceptions=*/false);
    if (!j.is_object()) return std::nullopt;

    // Left unset on purpose of the chain below: a reader fills its variable before it returns
    // true, and the first failure returns before these are used.
    int64_t speedBtn, objectType, cameraLens, flicker;
    double unitCorr, voiceSpeed, snapSpeed, sensitivity;
    bool autoReset, voice, snapShot;
    std::string speedUnit;
    if (!readInt(j, "speedBtn", speedBtn) || !readText(j, "speedUnit", speedUnit) ||
        !readNumber(j, "unitCorr", unitCorr) || !readInt(j, "objectType", objectType) ||
        !readBool(j, "autoReset", autoReset) || !readBool(j, "voice", voice) ||
        !readNumber(j, "voiceSpeed", voiceSpeed) || !readBool(j, "snapShot", snapShot) ||
        !readNumber(j, "snapSpeed", snapSpeed) || !readInt(j, "cameraLens", cameraLens) ||
        !readNumber(j, "sensitivity", sensitivity) || !readInt(j, "flicker", flicker))
        return std::nullopt;

    LiveSet s;
    // An untouched record that supplies the defaults for members out of range.
    const LiveSet d;
    // The three unit members go together: one bad member resets all three.
    if (speedBtn >= 0 && speedBtn < kSpeedUnitCount && std::isfinite(unitCorr) && unitCorr > 0) {
        s.speedBtn = static_cast<int>(speedBtn);
        s.speedUnit = speedUnit;
        s.unitCorr = unitCorr;
    }
    s.objectType = indexOr(objectType, 2, d.objectType);  // 3 or more (or below 0): any moving object
    s.autoReset = autoReset;
    s.voice = voice;
    s.voiceSpeed = std::isfinite(voiceSpeed) && voiceSpeed >= 0 && voiceSpeed <= 1
                       ? static_cast<float>(voiceSpeed) : d.voiceSpeed;
    s.snapShot = snapShot;
    s.snapSpeed = std::isfinite(snapSpeed) ? snapSpeed : d.snapSpeed;
    // The default lens is 1, so a stored 7 becomes the normal camera, not index 0.
    s.cameraLens = indexOr(cameraLens, 2, d.cameraLens);
    s.sensitivity = std::isfinite(sensitivity) && sensitivity >= 0 && sensitivity <= 1
                        ? static_cast<float>(sensitivity) : d.sensitivity;
    s.flicker = indexOr(flicker, 2, d.flicker);
    return s;
}

bool readLiveSet(const store::UserDefaults& defaults, LiveSet& set) {
    auto bytes = defaults.data(kLiveSetKey);
    if (!bytes) return false;
    auto decoded = decodeLiveSet(*bytes);
    if (!decoded) return false;
    set = *decoded;
    return true;
}

void writeLiveSet(store::UserDefaults& defaults, const LiveSet& set) {
    defaults.set(kLiveSetKey, store::Value(encodeLiveSet(set)));
}

}  // namespace live
