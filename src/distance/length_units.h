#pragma once
// How the distance tools take and show lengths: a typed length (metres, or feet and inches
// with ' and "), the shown distance, and the two unit factors (index 0 metres, 1 feet).
#include <string>

namespace store {
class UserDefaults;
}

namespace distance {

inline constexpr float kDefaultLength = 1.78f;
inline constexpr const char* kDistUnitKey = "distUnit";

// Metres per stored unit, the `unit` of the distance record: 1.0, or 0.305 for feet.
float storedUnitFactor(int unitIndex);
// Shown units per metre: 1.0, or 3.2808399 for feet. Not the stored factor's reciprocal.
float displayFactor(int unitIndex);

// A length typed into a tool's field.
struct TypedLength {
    float value = 0;
    bool feet = false;  // typed as feet and inches: the screen switches to feet
    std::string text;   // what the field shows afterwards (feet and inches are rewritten)
};
TypedLength readTypedLength(const std::string& text);

// A stored length as the field shows it when a tool opens: 5'11" in feet (inches rounded, 12
// carried into the feet), two decimals in the locale's style in metres.
std::string lengthText(float value, int unitIndex);

// A measured distance as the clinometer and the stadimetric tool show it.
std::string distanceText(float distance, int unitIndex);

// A tool's stored length ("hojd", "shojd"): absent or not above 0 reads as 1.78.
float storedLength(const store::UserDefaults& defaults, const std::string& key);

// The shared unit choice, true = feet.
int storedUnitIndex(const store::UserDefaults& defaults);
void storeUnitIndex(store::UserDefaults& defaults, int unitIndex);

}  // namespace distance
