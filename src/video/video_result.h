#pragma once
// The result of an accepted speed computation ("resultDict"), as the analysis screen hands it to
// the results screen. Its stored and exported form is a key-value record of thirteen keys.
#include <array>
#include <string>

#include "platform/store/value.h"

namespace video {

struct VideoResult {
    float speed = 0;           // in the display unit
    double midSpeed = 0;       // fitted speed at half the tracking time, pixels per second
    std::string speedUnit;     // the unit's text, with a leading blank (" km/h")
    float distCorr = 0;        // metres per frame pixel
    float acc = 0;             // acceleration in g: speedSlope x distCorr / 9.81
    float speedChange = 0;     // speedSlope / midSpeed, per second
    float confidence = 0;      // mean "conf" of the entries (0 for the blob tracker)
    double lastTime = 0;       // "time" of the last entry, seconds
    double alpha0 = 0;         // the path's angle in degrees at the edge where the object enters
    double alpha1 = 0;         // and at the opposite edge
    double regErr = 0;         // the path parabola fit's "err"
    double speedSlope = 0;     // of the fitted speed line, pixels per second per second
    double speedLevel = 0;     // the fitted speed at time 0, pixels per second
    bool operator==(const VideoResult&) const = default;
};

// The record's keys in their order.
inline constexpr std::array<const char*, 13> kResultDictKeys{
    "speed", "midSpeed", "speedUnit", "distCorr", "acc", "speedChange", "confidence",
    "lastTime", "alpha0", "alpha1", "regErr", "speedSlope", "speedLevel"};

// Floats stay floats, doubles doubles, the unit a text.
store::Dictionary toDictionary(const VideoResult& result);
// The record back; a missing key reads as 0 (or an empty unit).
VideoResult videoResultFrom(const store::Dictionary& stored);

}  // namespace video
