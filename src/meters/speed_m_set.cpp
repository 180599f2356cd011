/*
 * Converts the meter's two stored records to plain structs and back, holding no state of its own.
 * Reading goes through small helpers that check one key at a time, so one bad entry costs only its
 * own field and not the whole record. Writing uses the same key strings, which must stay equal on
 * both sides or a setting silently falls back to its default.
 */
#include "meters/speed_m_set.h"

#include <cmath>

namespace meters {

namespace {

// The pointer returned points into `record`, so it is good only while that dictionary lives
// unchanged. Null stands for both a missing key and an unusable kind.
const store::Value* member(const store::Dictionary& record, const char* key) {
    auto it = record.find(key);
    if (it == record.end()) return nullptr;
    const store::Value& v = it->second;
    // Numbers, switches and texts are read; anything else takes the default.
    if (v.is<int64_t>() || v.is<double>() || v.is<float>() || v.is<bool>() || v.is<std::string>()) return &v;
    return nullptr;
}

int indexMember(const store::Dictionary& record, const char* key, int segments, int fallback) {
    const store::Value* v = member(record, key);
    if (!v) return fallback;
    const int64_t i = v->toInteger();
    // The range is tested in 64 bits before narrowing, so a huge number cannot wrap into a valid
    // index. With 3 segments, 2 stays 2, while 3 and -1 give 0 and not `fallback`. unitText() and
    // unitFactor() index their tables unchecked and rely on this.
    return i >= 0 && i < segments ? int(i) : 0;
}

bool switchMember(const store::Dictionary& record, const char* key, bool fallback) {
    const store::Value* v = member(record, key);
    return v ? v->toBool() : fallback;
}

float floatMember(const store::Dictionary& record, const char* key, float fallback, float lo, float hi) {
    const store::Value* v = member(record, key);
    if (!v) return fallback;
    const float f = v->toFloat();
    // Both bounds are accepted: for a sensitivity in 0..1, 1.0 is kept and 1.2 gives the fallback
    // 0.8.
    return std::isfinite(f) && f >= lo && f <= hi ? f : fallback;
}

}  // namespace

double SpeedMSet::snapThreshold() const {
    const double v = store::Value(snapSpeed).toDouble();
    return std::isfinite(v) ? v : 0;
}

SpeedMSet readSpeedMSet(const std::optional<store::Value>& stored) {
    SpeedMSet s;
    const store::Dictionary* record = stored ? stored->get<store::Dictionary>() : nullptr;
    if (!record) return s;
    const store::Dictionary& r = *record;
    // Each field still holds its default here, so passing it as the fallback keeps the defaults in
    // the struct alone.
    s.direction = indexMember(r, "direction", 3, s.direction);
    s.speedIndex = indexMember(r, "speedIndex", kSpeedUnitCount, s.speedIndex);
    s.autoReset = switchMember(r, "autoReset", s.autoReset);
    s.voice = switchMember(r, "voice", s.voice);
    s.voiceSpeed = floatMember(r, "voiceSpeed", s.voiceSpeed, 0, 1);
    s.saveSnap = switchMember(r, "saveSnap", s.saveSnap);
    if (const store::Value* v = member(r, "snapSpeed")) s.snapSpeed = v->toString().value_or(s.snapSpeed);
    s.sensitivity = floatMember(r, "sensitivity", s.sensitivity, 0, 1);
    if (const store::Value* v = member(r, "fps")) s.fps = int(v->toInteger());
    s.remoteCam = switchMember(r, "remoteCam", s.remoteCam);
    s.slow = switchMember(r, "slow", s.slow);
    return s;
}

store::Dictionary speedMSetRecord(const SpeedMSet& s) {
    return {{"direction", int64_t(s.direction)},
            {"speedIndex", int64_t(s.speedIndex)},
            {"autoReset", s.autoReset},
            {"voice", s.voice},
            {"voiceSpeed", s.voiceSpeed},
            {"saveSnap", s.saveSnap},
            {"snapSpeed", s.snapSpeed},
            {"sensitivity", s.sensitivity},
            {"fps", int64_t(s.fps)},
            {"remoteCam", s.remoteCam},
            {"slow", s.slow}};
}

std::optional<store::Dictionary> remoteCamSwitchedOff(const std::optional<store::Value>& stored) {
    const store::Dictionary* record = stored ? stored->get<store::Dictionary>() : nullptr;
    if (!record || !readSpeedMSet(stored).remoteCam) return std::nullopt;
    // Editing a copy of the stored record, not rebuilding it from SpeedMSet, keeps every other
    // entry exactly as stored.
    store::Dictionary off = *record;
    off["remoteCam"] = store::Value("0");
    return off;
}

store::Dictionary fovDictMRecord(const FovDictM& f) { return {{"fov", f.fov}, {"zoom", f.zoom}}; }

std::optional<FovDictM> readFovDictM(const std::optional<store::Value>& stored) {
    const store::Dictionary* record = stored ? stored->get<store::Dictionary>() : nullptr;
    if (!record) return std::nullopt;
    auto number = [&](const char* key) -> std::optional<float> {
        auto it = record->find(key);
        if (it == record->end()) return std::nullopt;
        const float v = it->second.toFloat();
        return std::isfinite(v) && v > 0 ? std::optional<float>(v) : std::nullopt;
    };
    const auto fov = number("fov"), zoom = number("zoom");
    // There are no defaults here: a zoom of 0 discards a good fov too.
    if (!fov || !zoom) return std::nullopt;
    return FovDictM{*fov, *zoom};
}

}  // namespace meters
