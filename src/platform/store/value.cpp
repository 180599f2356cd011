/*
 * Reads a stored value as another kind. Each conversion tries the kinds it knows in turn and falls
 * back to zero, false or none for the rest, and numbers too large for the target are brought to a
 * defined result instead of an undefined cast.
 */
#include "platform/store/value.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "platform/text/leading_number.h"

namespace store {
namespace {

// NaN goes first because it fails both range tests and would reach the cast. 1e19 gives the
// largest integer, -3.7 gives -3.
int64_t saturatingInteger(double d) {
    if (std::isnan(d)) return 0;
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    constexpr double limit = 9223372036854775808.0;
    if (d >= limit) return std::numeric_limits<int64_t>::max();
    // Strictly below, since -2^63 itself fits and is cast.
    if (d < -limit) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(d);  // truncates toward zero
}

// A double outside the float range becomes an infinity of its sign, as the hardware does,
// without the undefined conversion.
float narrow(double d) {
    // Infinities and NaN skip this and convert as they are; 1e39 becomes infinity.
    if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max())
        return d > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    return static_cast<float>(d);
}

// The first character that is not blank decides: "  yes" is true, "no" and an empty text are
// false.
bool startsWithYesOrTrue(const std::string& s) {
    for (char c : s) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
        return c == 'Y' || c == 'y' || c == 'T' || c == 't';
    }
    return false;
}

// Gives the fewest digits that read back as the same value, so the float 0.1 is "0.1" and not the
// longer digits of its double.
template <typename T> std::string shortest(T v) {
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : std::string();
}

}  // namespace

int64_t Value::toInteger() const {
    if (auto b = get<bool>()) return *b ? 1 : 0;
    if (auto i = get<int64_t>()) return *i;
    if (auto f = get<float>()) return saturatingInteger(*f);
    if (auto d = get<double>()) return saturatingInteger(*d);
    if (auto s = get<std::string>()) return text::leadingInteger(*s).value_or(0);
    return 0;
}

double Value::toDouble() const {
    if (auto b = get<bool>()) return *b ? 1.0 : 0.0;
    // Beyond 2^53 this rounds: 9007199254740993 becomes 9007199254740992.
    if (auto i = get<int64_t>()) return static_cast<double>(*i);
    if (auto f = get<float>()) return *f;
    if (auto d = get<double>()) return *d;
    if (auto s = get<std::string>()) return text::leadingNumber(*s).value_or(0.0);
    return 0.0;
}

float Value::toFloat() const {
    if (auto f = get<float>()) return *f;
    // A number read from a text is always finite, in float as in double.
    if (is<std::string>()) {
        constexpr double max = std::numeric_limits<float>::max();
        // So a text read as 1e39 gives the largest float, while a stored double of 1e39 gives
        // infinity below.
        return static_cast<float>(std::clamp(toDouble(), -max, max));
    }
    return narrow(toDouble());
}

bool Value::toBool() const {
    if (auto b = get<bool>()) return *b;
    if (auto i = get<int64_t>()) return *i != 0;
    if (auto f = get<float>()) return *f != 0;
    // NaN is unequal to 0 and so counts as true.
    if (auto d = get<double>()) return *d != 0;
    if (auto s = get<std::string>()) return text::leadingNumber(*s).value_or(0.0) != 0 || startsWithYesOrTrue(*s);
    return false;
}

// A boolean becomes "1" or "0", which toInteger and toBool can read back as numbers; arrays,
// dictionaries and bytes have no text.
std::optional<std::string> Value::toString() const {
    if (auto s = get<std::string>()) return *s;
    if (auto b = get<bool>()) return std::string(*b ? "1" : "0");
    if (auto i = get<int64_t>()) return std::to_string(*i);
    if (auto f = get<float>()) return shortest(*f);
    if (auto d = get<double>()) return shortest(*d);
    return std::nullopt;
}

bool Value::operator==(const Value& other) const { return storage == other.storage; }

}  // namespace store
