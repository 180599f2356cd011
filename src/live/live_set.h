#pragma once
// The Live Speed settings record, stored as one JSON document under "setupLiveSpeed".
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace store {
class UserDefaults;
}

namespace live {

struct LiveSet {
    int speedBtn = 0;             // 0 m/s, 1 km/h, 2 mph, 3 knot
    std::string speedUnit = "m/s";
    double unitCorr = 1.0;        // metres per second -> the unit
    int objectType = 0;           // 0 any moving object, 1 car, 2 human
    bool autoReset = false;
    bool voice = false;
    float voiceSpeed = 0.5f;
    bool snapShot = false;
    double snapSpeed = 0;
    int cameraLens = 1;           // 0 ultra-wide, 1 normal, 2 tele
    float sensitivity = 0.8f;
    int flicker = 0;              // 0 off, 1 50 Hz, 2 60 Hz

    bool operator==(const LiveSet&) const = default;
};

inline constexpr const char* kLiveSetKey = "setupLiveSpeed";

// The unit tables the three unit fields are taken from, by speedBtn.
inline constexpr int kSpeedUnitCount = 4;
extern const char* const unitArray[kSpeedUnitCount];
extern const double corrArray[kSpeedUnitCount];

// The UTF-8 bytes of the JSON object with the twelve members.
std::vector<uint8_t> encodeLiveSet(const LiveSet& set);

// Parses stored bytes. None when they are not a JSON object holding all twelve members with
// their JSON types; the caller then keeps the record it has. A member of the right type whose
// value is out of range (an unknown index, a factor that is not a positive finite number) takes
// its default, so a damaged record cannot drive the screen into a state it has no case for.
std::optional<LiveSet> decodeLiveSet(const std::vector<uint8_t>& bytes);

// The stored record replaces `set` when there is one that decodes; otherwise `set` stays.
bool readLiveSet(const store::UserDefaults& defaults, LiveSet& set);
void writeLiveSet(store::UserDefaults& defaults, const LiveSet& set);

}  // namespace live
