/*
 * Turns typed or stored lengths into floats, and floats back into text, in metres or in feet and
 * inches. Unit index 1 means feet, and other values are treated as metres. An apostrophe in typed
 * text means feet whatever the index, which the result reports in its feet flag. Typed text with
 * no readable number gives 0, while a bad stored length gives the default.
 */
#include "distance/length_units.h"

#include <cmath>
#include <cstdio>

#include "kit/number_texts.h"
#include "platform/store/user_defaults.h"
#include "platform/text/leading_number.h"
#include "platform/text/number_text.h"

namespace distance {

namespace {

long long leadingWhole(const std::string& text) { return text::leadingInteger(text).value_or(0); }

std::string feetAndInches(long long feet, long long inches) {
    return std::to_string(feet) + "'" + std::to_string(inches) + "\"";
}

}  // namespace

float storedUnitFactor(int unitIndex) { return static_cast<float>(1 - 0.695 * (unitIndex == 1 ? 1 : 0)); }

// Feet give 1 / (1 - 0.6952) = 1 / 0.3048, about 3.28084.
float displayFactor(int unitIndex) { return static_cast<float>(1 / (1 - 0.6952 * (unitIndex == 1 ? 1 : 0))); }

TypedLength readTypedLength(const std::string& text) {
    TypedLength out;
    out.text = text;
    if (const auto apostrophe = text.find('\''); apostrophe != std::string::npos) {
        const std::string feet = text.substr(0, apostrophe);
        // Only an inch mark after the feet counts; one typed before them is no inch mark.
        const auto inchMark = text.find('"', apostrophe + 1);
        const std::string inches =
            inchMark == std::string::npos ? "0" : text.substr(apostrophe + 1, inchMark - apostrophe - 1);
        // Dividing by 12.0 keeps the fraction: 5'11" is 5 + 11 / 12, about 5.917.
        out.value = static_cast<float>(leadingWhole(feet) + leadingWhole(inches) / 12.0);
        out.feet = true;
        out.text = feet + "'" + inches + "\"";
        return out;
    }
    if (text.find(',') != std::string::npos) out.value = static_cast<float>(text::parseDecimal(text).value_or(0));
    else out.value = static_cast<float>(text::leadingNumber(text).value_or(0));
    return out;
}

std::string lengthText(float value, int unitIndex) {
    if (unitIndex != 1) return kit::deciMal(value, 2);
    long long feet = static_cast<long long>(std::floor(value));
    long long inches = std::llround((value - std::floor(value)) * 12);
    // 5.99 ft leaves 0.99 * 12 = 11.88 inches, rounded to 12, so it shows as 6'0" and not 5'12".
    if (inches == 12) ++feet, inches = 0;
    return feetAndInches(feet, inches);
}

std::string distanceText(float distance, int unitIndex) {
    if (!std::isfinite(distance)) return "-";
    if (unitIndex == 1) {
        const double feet = std::floor(distance);
        if (distance > 100) return std::to_string(static_cast<long long>(feet)) + "'";
        // Inches are cut here, not rounded: 20.99 ft leaves 11.88 and shows as 20'11", so 12
        // cannot come up and no carry is needed.
        return feetAndInches(static_cast<long long>(feet), static_cast<long long>((distance - feet) * 12));
    }
    return kit::deciMal(distance, static_cast<double>(distance) <= 99.9 ? 1 : 0);
}

float storedLength(const store::UserDefaults& defaults, const std::string& key) {
    const float v = defaults.floatValue(key);
    // NaN fails the first test and plus infinity the second, so both read as the default.
    return v > 0 && std::isfinite(v) ? v : kDefaultLength;
}

int storedUnitIndex(const store::UserDefaults& defaults) { return defaults.boolean(kDistUnitKey) ? 1 : 0; }

void storeUnitIndex(store::UserDefaults& defaults, int unitIndex) {
    defaults.set(kDistUnitKey, store::Value(unitIndex == 1));
}

}  // namespace distance
