#pragma once
// Reading the number a text starts with, the lenient way stored records and typed fields are read:
// leading white space is skipped, then an optional sign and the longest number that follows;
// anything after it is ignored ("12.5 m" -> 12.5, "  3x" -> 3). A text that does not start with a
// number gives none. Results are always finite: "inf" and "nan" are no numbers, and a magnitude
// beyond the type's range gives the type's largest value with the sign.
#include <cstdint>
#include <optional>
#include <string_view>

namespace text {

// Decimal digits with an optional fraction and exponent: "-1.5e3", ".5", "7.".
std::optional<double> leadingNumber(std::string_view text);

// Decimal digits only: "12.5" -> 12, "1e3" -> 1, ".5" -> none.
std::optional<int64_t> leadingInteger(std::string_view text);

}  // namespace text
