#include "platform/text/leading_number.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string>

namespace text {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

size_t skipSpace(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && isSpace(s[i])) ++i;
    return i;
}

size_t skipDigits(std::string_view s, size_t i) {
    while (i < s.size() && isDigit(s[i])) ++i;
    return i;
}

// Roughly the power of ten of a scanned number ("12e3" -> 5, "0.001" -> -2), enough to tell a
// number too large for a double from one too small.
long decimalMagnitude(std::string_view number) {
    size_t i = 0;
    while (i < number.size() && number[i] == '0') ++i;
    const size_t intEnd = skipDigits(number, i);
    long magnitude = static_cast<long>(intEnd - i);
    size_t k = intEnd;
    if (k < number.size() && number[k] == '.') {
        ++k;
        if (magnitude == 0) {
            while (k < number.size() && number[k] == '0') ++k, --magnitude;
        }
        k = skipDigits(number, k);
    }
    if (k < number.size() && (number[k] == 'e' || number[k] == 'E')) {
        ++k;
        const bool negative = k < number.size() && number[k] == '-';
        if (k < number.size() && (number[k] == '-' || number[k] == '+')) ++k;
        long exponent = 0;
        for (; k < number.size() && isDigit(number[k]); ++k) exponent = std::min(exponent * 10 + (number[k] - '0'), 100000L);
        magnitude += negative ? -exponent : exponent;
    }
    return magnitude;
}

}  // namespace

std::optional<double> leadingNumber(std::string_view s) {
    const size_t start = skipSpace(s);
    size_t i = start;
    const bool negative = i < s.size() && s[i] == '-';
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    const size_t mantissa = i;
    const size_t intEnd = skipDigits(s, i);
    size_t end = intEnd;
    bool anyDigit = intEnd > mantissa;
    if (end < s.size() && s[end] == '.') {
        const size_t fracEnd = skipDigits(s, end + 1);
        anyDigit = anyDigit || fracEnd > end + 1;
        if (anyDigit) end = fracEnd;
    }
    if (!anyDigit) return std::nullopt;
    // An exponent counts only when digits follow it: "2e" and "2e+" read as 2.
    if (end < s.size() && (s[end] == 'e' || s[end] == 'E')) {
        size_t e = end + 1;
        if (e < s.size() && (s[e] == '-' || s[e] == '+')) ++e;
        const size_t expEnd = skipDigits(s, e);
        if (expEnd > e) end = expEnd;
    }

    // from_chars takes no leading '+', and its format is fixed to what was scanned above.
    const std::string_view number = s.substr(mantissa, end - mantissa);
    double value = 0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // Too large gives the largest finite value; too small gives zero.
        value = decimalMagnitude(number) > 0 ? std::numeric_limits<double>::max() : 0.0;
    } else if (result.ec != std::errc()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

std::optional<int64_t> leadingInteger(std::string_view s) {
    size_t i = skipSpace(s);
    const bool negative = i < s.size() && s[i] == '-';
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    const size_t end = skipDigits(s, i);
    if (end == i) return std::nullopt;
    // Accumulate towards the sign so that the most negative value is reachable; saturate.
    constexpr int64_t max = std::numeric_limits<int64_t>::max();
    constexpr int64_t min = std::numeric_limits<int64_t>::min();
    int64_t value = 0;
    for (size_t k = i; k < end; ++k) {
        const int digit = s[k] - '0';
        if (negative) {
            if (value < (min + digit) / 10) return min;
            value = value * 10 - digit;
        } else {
            if (value > (max - digit) / 10) return max;
            value = value * 10 + digit;
        }
    }
    return value;
}

}  // namespace text
