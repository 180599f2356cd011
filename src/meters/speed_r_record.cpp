/*
 * Converts the timing settings between the stored dictionary and SpeedRSettings, and works out the
 * numbers and texts that depend on them. Reading replaces unusable entries with zeros, so later
 * code gets indices within range and a finite distance. Distances are held in metres whatever the
 * entry unit; the two field functions convert at the edge, and timingValue applies the speed
 * unit's factor.
 */
#include "meters/speed_r_record.h"

#include <charconv>
#include <cmath>

#include "platform/text/leading_number.h"
#include "platform/text/plain_number.h"

namespace meters {

namespace {

constexpr double kFeetToMetres = 0.305;

int indexIn(const store::Dictionary& record, const char* key, int count) {
    const auto it = record.find(key);
    if (it == record.end()) return 0;
    const int64_t v = it->second.toInteger();
    // Checked at 64 bits before narrowing, so a huge stored number cannot wrap into a valid index.
    return v >= 0 && v < count ? static_cast<int>(v) : 0;
}

bool flag(const store::Dictionary& record, const char* key) {
    const auto it = record.find(key);
    return it != record.end() && it->second.toBool();
}

}  // namespace

SpeedRSettings readSetSpeedRemote(const std::optional<store::Value>& stored) {
    SpeedRSettings s;
    const store::Dictionary* record = stored ? stored->get<store::Dictionary>() : nullptr;
    if (record == nullptr) return s;
    // The count 3 must match TimingMode's enumerators, or the cast could yield a value without a
    // name.
    s.mode = static_cast<TimingMode>(indexIn(*record, kModeKey, 3));
    if (const auto it = record->find(kDistanceKey); it != record->end()) {
        const float d = it->second.toFloat();
        s.distance = std::isfinite(d) && d > 0 ? d : 0;
    }
    s.distUnit = indexIn(*record, kDistUnitKey, 2);
    s.speedUnit = indexIn(*record, kSpeedUnitKey, kTimingUnitCount);
    s.snapShot = flag(*record, kSnapShotKey);
    s.autoReset = flag(*record, kAutoResetKey);
    return s;
}

store::Dictionary setSpeedRemoteRecord(const SpeedRSettings& s) {
    return {{kModeKey, static_cast<int>(s.mode)}, {kDistanceKey, s.distance},   {kDistUnitKey, s.distUnit},
            {kSpeedUnitKey, s.speedUnit},         {kSnapShotKey, s.snapShot},   {kAutoResetKey, s.autoReset}};
}

const SpeedUnit& speedUnit(int index) { return kSpeedUnits[index >= 0 && index < kTimingUnitCount ? index : 0]; }

double timingValue(double interval, double distance, int unitIndex) {
    const double factor = speedUnit(unitIndex).factor;
    // Factor 0 marks the time unit. Otherwise 10 m in 2 s with factor 3.6 gives 18; the caller
    // must rule out an interval of 0.
    return factor > 0 ? distance * factor / interval : interval;
}

int timingDecimals(float value) {
    if (value < 10) return 2;
    // The single-precision value against the double bound: 99.9f lies just above 99.9 and gets none.
    if (static_cast<double>(value) <= 99.9) return 1;
    return 0;
}

std::string snapshotValueText(double value, std::string_view unitText) {
    std::string t = text::writeFixed(value, 1) + " ";
    t.append(unitText);
    return t;
}

float distanceFromField(std::string_view field, int distUnit) {
    std::string dotted(field);
    for (char& c : dotted)
        if (c == ',') c = '.';
    const double v = text::leadingNumber(dotted).value_or(0);
    return static_cast<float>(distUnit == 1 ? v * kFeetToMetres : v);
}

std::string distanceFieldText(float metres, int distUnit) {
    const double v = distUnit == 1 ? static_cast<double>(metres) / kFeetToMetres : static_cast<double>(metres);
    char buf[32];
    // Seven digits hide the single-precision error: 10 feet are stored as about 3.05 m, which
    // divides back to about 9.9999998 and prints as 10.
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 7);
    return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

}  // namespace meters
