#pragma once
// Numbers in files and on the wire: always "." as the decimal mark, no grouping, whatever the
// user's locale. What the writers write, the readers read back to the same value.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace text {

// The shortest text that reads back to exactly this value ("0.1", "1e+21", "-0").
// Not-a-number and infinities are written "nan", "inf", "-inf", which the readers refuse.
std::string writeNumber(double value);
std::string writeNumber(float value);
// Exactly `fractionDigits` (clamped to 0..kMaxFractionDigits) digits after the "."; the exact
// binary value is rounded to nearest, ties to even ("0.125" -> "0.12").
std::string writeFixed(double value, int fractionDigits);

// The whole text as one number, or none: no spaces, no "+", no trailing characters, no
// hexadecimal, nothing outside the type's finite range ("nan", "inf" and "1e999" are refused).
std::optional<double> readDouble(std::string_view text);
std::optional<float> readFloat(std::string_view text);
// A whole base-10 integer: an optional "-" and digits only, within the 64-bit range.
std::optional<int64_t> readInteger(std::string_view text);

}  // namespace text
