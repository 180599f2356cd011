/*
 * Reads and writes the distance record in both of its layouts. The two readers share one path,
 * read(), and differ in the rule that turns a text into a number and in what a missing key gives.
 * The unit is worked out apart from the distances, so a record may mix numbers and texts. Nothing
 * is converted to metres until applyDistDictLive multiplies by the factor.
 */
#include "kit/dist_dict.h"

#include <cmath>
#include <cstdint>

#include "kit/distance_range.h"
#include "platform/text/leading_number.h"
#include "platform/text/plain_number.h"

namespace kit {

namespace {

const store::Dictionary* asDictionary(const std::optional<store::Value>& stored) {
    return stored ? stored->get<store::Dictionary>() : nullptr;
}

// A stored number as a double; non-finite numbers are unusable.
std::optional<double> storedNumber(const store::Value& v) {
    double d;
    if (auto p = v.get<double>()) d = *p;
    else if (auto p = v.get<float>()) d = *p;
    else if (auto p = v.get<int64_t>()) d = static_cast<double>(*p);
    else if (auto p = v.get<bool>()) d = *p ? 1 : 0;
    else return std::nullopt;
    // NaN and the infinities come back as none, which readDistance turns into 0 and readUnit
    // ignores.
    return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
}

bool isNumber(const store::Value& v) {
    return v.is<double>() || v.is<float>() || v.is<int64_t>() || v.is<bool>();
}

// None means just that the key is missing. A key that is present but unusable, such as a NaN, a
// text the rule rejects or another type, gives 0, so callers can tell "leave it alone" from "no
// distance".
template <typename TextRule>
std::optional<double> readDistance(const store::Dictionary& dict, const char* key, TextRule rule) {
    auto it = dict.find(key);
    if (it == dict.end()) return std::nullopt;
    if (isNumber(it->second)) return storedNumber(it->second).value_or(0.0);
    if (auto text = it->second.get<std::string>()) return rule(*text).value_or(0.0);
    return 0.0;
}

// Leaves the defaults, metres with factor 1, unless the record holds a usable unit.
void readUnit(const store::Dictionary& dict, DistDictFields& out) {
    auto it = dict.find("unit");
    if (it == dict.end()) return;
    if (isNumber(it->second)) {
        auto factor = storedNumber(it->second);
        // A factor of 0 or less would wipe out or negate the distances, so it is ignored. Any
        // positive factor is kept as given, and one below 1 counts as feet: 0.305 sets the flag,
        // 1.0 does not.
        if (factor && *factor > 0) {
            out.metresPerUnit = *factor;
            out.feet = *factor < 1;
        }
    } else if (auto text = it->second.get<std::string>(); text && *text == "1") {
        out.metresPerUnit = kFeetPerUnit;
        out.feet = true;
    }
}

template <typename TextRule>
std::optional<DistDictFields> read(const std::optional<store::Value>& stored, TextRule rule) {
    const store::Dictionary* dict = asDictionary(stored);
    if (!dict) return std::nullopt;
    DistDictFields f;
    f.distance = readDistance(*dict, "distance", rule);
    f.distanceR = readDistance(*dict, "distanceR", rule);
    readUnit(*dict, f);
    return f;
}

std::string commaToPoint(std::string s) {
    for (char& c : s)
        if (c == ',') c = '.';
    return s;
}

}  // namespace

std::optional<DistDictFields> readDistDictLive(const std::optional<store::Value>& stored) {
    return read(stored, [](const std::string& t) { return text::readDouble(t); });
}

// Fills missing keys with 0 after the shared read, so both distances hold a value whenever a
// record is returned.
std::optional<DistDictFields> readDistDictLeading(const std::optional<store::Value>& stored) {
    auto f = read(stored, [](const std::string& t) { return text::leadingNumber(t); });
    if (f) {
        f->distance = f->distance.value_or(0.0);
        f->distanceR = f->distanceR.value_or(0.0);
    }
    return f;
}

void applyDistDictLive(const std::optional<store::Value>& stored, double& distance, double& distanceR) {
    auto f = readDistDictLive(stored);
    if (!f) return;
    auto metres = [&](double value) {
        const double m = value * f->metresPerUnit;
        return isUsableDistance(m) ? m : 0.0;
    };
    // Each distance is assigned on its own; one whose key is missing keeps the caller's value.
    if (f->distance) distance = metres(*f->distance);
    if (f->distanceR) distanceR = metres(*f->distanceR);
}

store::Dictionary distDictText(const std::string& distanceField, const std::string& distanceRField,
                               int unitIndex) {
    // Commas become points because the readers expect "." as the mark: "12,5" is stored as "12.5".
    // The texts are not otherwise checked here; a reader decides what they are worth.
    return {
        {"distance", store::Value(distanceField.empty() ? std::string("10.0") : commaToPoint(distanceField))},
        {"distanceR", store::Value(distanceRField.empty() ? std::string("0.0") : commaToPoint(distanceRField))},
        {"unit", store::Value(std::to_string(unitIndex))},
    };
}

store::Dictionary distDictNumber(float distance, float distanceR, int unitIndex) {
    // Index 0 gives 1.0 and index 1 gives about 0.305, which readUnit later recognises as feet
    // because it is below 1.
    return distDictNumberFactor(distance, distanceR, 1.0f - 0.695f * static_cast<float>(unitIndex));
}

store::Dictionary distDictNumberFactor(float distance, float distanceR, float metresPerUnit) {
    return {
        {"distance", store::Value(distance)},
        {"distanceR", store::Value(distanceR)},
        {"unit", store::Value(metresPerUnit)},
    };
}

double textLayoutMetresPerUnit(int unitIndex) { return unitIndex == 1 ? kFeetPerUnit : 1.0; }

// Relies on the feet flag, so a number factor below 1 and the text "1" both give segment 1.
int distDictUnitIndex(const std::optional<store::Value>& stored) {
    auto f = readDistDictLive(stored);
    return f && f->feet ? 1 : 0;
}

std::string distDictFieldText(const std::optional<store::Value>& stored, const char* key) {
    const store::Dictionary* dict = asDictionary(stored);
    if (!dict) return {};
    auto it = dict->find(key);
    if (it == dict->end()) return {};
    if (auto text = it->second.get<std::string>()) return *text;
    double value = 0;
    // A float is taken here without the finite check that storedNumber makes, which is why the
    // test below is needed before formatting.
    if (auto f = it->second.get<float>()) value = *f;
    else value = storedNumber(it->second).value_or(0.0);
    if (!std::isfinite(value)) return "0";
    // One decimal up to 99.9 and none above: 6.1 shows as "6.1", 150.4 as "150".
    return text::writeFixed(value, value <= 99.9 ? 1 : 0);
}

}  // namespace kit
