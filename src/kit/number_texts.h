#pragma once
// Number texts of the screens, in the user's locale (decimal mark, grouping), with a fixed count
// of fraction digits rounded ties to even; and the lenient integer reader of text fields.
#include <optional>
#include <string>
#include <string_view>

namespace kit {

// The value with exactly `digits` fraction digits (clamped to 0..20): 1234.5 -> "1,234.50" (en_US),
// "1.234,50" (de_DE).
std::string deciMal(float value, int digits);

// A duration: "7.25", "4:07.25", "1:02:07.25", "-5.50"; none from -60 s down, or for a value that
// is not finite or too large to count. Rounded to `digits` (clamped to 0..9) before it is split
// into hours, minutes and seconds, so 119.999 s with two digits is "2:00.00", never "1:60.00".
std::optional<std::string> minSec(double seconds, int digits);

// The value with exactly `decimals` fraction digits; when the locale's formatter gives no text
// (a count it does not take), the value with 1, 2 or otherwise 3 decimals and a "." mark.
std::string formatNumber(int decimals, double value);

// A whole base-10 integer with an optional "+" or "-" sign, or 0 for anything else (nothing, an
// empty text, spaces, a decimal mark, other characters, out of range).
long long toInt(std::optional<std::string_view> text);

}  // namespace kit
