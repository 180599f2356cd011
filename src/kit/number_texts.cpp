#include "kit/number_texts.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "platform/text/number_text.h"
#include "platform/text/plain_number.h"

namespace kit {

std::string deciMal(float value, int digits) {
    return text::formatDecimal(value, std::clamp(digits, 0, text::kMaxFractionDigits)).value_or("");
}

std::optional<std::string> minSec(double seconds, int digits) {
    digits = std::clamp(digits, 0, 9);
    int64_t perSecond = 1;
    for (int i = 0; i < digits; ++i) perSecond *= 10;

    // Round to whole units of the last digit first (ties to even, as the formatter would), then
    // split those units, so the seconds part can never round up to 60.
    const double scaled = std::nearbyint(seconds * static_cast<double>(perSecond));
    if (!std::isfinite(scaled) || std::fabs(scaled) > 9.0e15) return std::nullopt;
    const int64_t units = static_cast<int64_t>(scaled);
    const int64_t s = units / perSecond;           // whole seconds, truncated toward zero
    const int64_t subUnits = units % perSecond;    // sign of units
    const int64_t minutes = (s / 60) % 60;
    const int64_t hours = s / 3600;
    const double frac = static_cast<double>((s % 60) * perSecond + subUnits) / static_cast<double>(perSecond);

    auto format = [&](double v) { return text::formatDecimal(v, digits).value_or(""); };
    // Two integer digits: frac is never negative where this is used.
    auto twoDigits = [&](double v) { return v < 10 ? text::formatDecimal(0, 0).value_or("0") + format(v) : format(v); };

    if (s > -3600 && s < 3600 && minutes == 0) return format(frac);
    if (s > -3600 && s < 3600 && minutes >= 1) return std::to_string(minutes) + ":" + twoDigits(frac);
    if (s >= 3600) {
        char hm[48];
        std::snprintf(hm, sizeof hm, "%lld:%02lld:", static_cast<long long>(hours), static_cast<long long>(minutes));
        return hm + twoDigits(frac);
    }
    return std::nullopt;
}

std::string formatNumber(int decimals, double value) {
    if (auto t = text::formatDecimal(value, decimals)) return *t;
    return text::writeFixed(value, decimals == 1 ? 1 : decimals == 2 ? 2 : 3);
}

long long toInt(std::optional<std::string_view> text) {
    if (!text || text->empty()) return 0;
    std::string_view digits = *text;
    if (digits.front() == '+') {
        digits.remove_prefix(1);
        if (digits.empty() || digits.front() == '-') return 0;
    }
    return text::readInteger(digits).value_or(0);
}

}  // namespace kit
