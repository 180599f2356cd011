/*
 * Moves a speed result into its stored record and back. Two tables pair each key with a member
 * pointer, one for floats and one for doubles, and both directions loop over the same tables, so a
 * number can't be written under one key and read under another. The unit text is handled apart.
 */
#include "video/video_result.h"

#include <utility>

namespace video {
namespace {

// Each key with its member: the floats stay floats and the doubles doubles in the record.
constexpr std::pair<const char*, float VideoResult::*> kFloatKeys[] = {
    {"speed", &VideoResult::speed}, {"distCorr", &VideoResult::distCorr}, {"acc", &VideoResult::acc},
    {"speedChange", &VideoResult::speedChange}, {"confidence", &VideoResult::confidence}};
constexpr std::pair<const char*, double VideoResult::*> kDoubleKeys[] = {
    {"midSpeed", &VideoResult::midSpeed}, {"lastTime", &VideoResult::lastTime},
    {"alpha0", &VideoResult::alpha0},     {"alpha1", &VideoResult::alpha1},
    {"regErr", &VideoResult::regErr},     {"speedSlope", &VideoResult::speedSlope},
    {"speedLevel", &VideoResult::speedLevel}};
constexpr const char* kUnitKey = "speedUnit";
// 5 floats + 7 doubles + the unit = 13. This catches a key added in only one place, but compares
// counts, not names.
static_assert(std::size(kFloatKeys) + std::size(kDoubleKeys) + 1 == kResultDictKeys.size());

}  // namespace

store::Dictionary toDictionary(const VideoResult& r) {
    store::Dictionary d{{kUnitKey, store::Value(r.speedUnit)}};
    for (const auto& [key, member] : kFloatKeys) d.emplace(key, store::Value(r.*member));
    for (const auto& [key, member] : kDoubleKeys) d.emplace(key, store::Value(r.*member));
    return d;
}

// Starts from a default result and overwrites just the keys present, which is why a partial record
// is accepted.
VideoResult videoResultFrom(const store::Dictionary& d) {
    VideoResult r;
    for (const auto& [key, member] : kFloatKeys)
        if (const auto it = d.find(key); it != d.end()) r.*member = it->second.toFloat();
    for (const auto& [key, member] : kDoubleKeys)
        if (const auto it = d.find(key); it != d.end()) r.*member = it->second.toDouble();
    if (const auto it = d.find(kUnitKey); it != d.end()) r.speedUnit = it->second.toString().value_or("");
    return r;
}

}  // namespace video
