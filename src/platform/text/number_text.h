#pragma once
// Numbers as the user reads them: the locale's decimal mark and grouping, a fixed count of
// fraction digits, ties rounded to even.
#include <optional>
#include <string>
#include <string_view>

namespace text {

// Highest fraction-digit count accepted.
inline constexpr int kMaxFractionDigits = 20;

// The value with exactly `fractionDigits` fraction digits (0..kMaxFractionDigits) in the current
// locale, or in `localeId` when one is given; none for a digit count out of range. The value is
// rounded from its shortest round-trip decimal form, ties to even: 0.125 -> "0.12", 0.135 -> "0.14",
// 12.25 -> "12.2". Not-a-number and infinities come out as the locale's symbols. Safe from any thread.
std::optional<std::string> formatDecimal(double value, int fractionDigits);
std::optional<std::string> formatDecimal(double value, int fractionDigits, std::string_view localeId);

// The whole text read as a decimal number of the current locale (its decimal mark and grouping,
// checked strictly: "1,8" is 1.8 where the mark is a comma and no number where "," groups
// thousands). None for anything else, and for a result that is not finite.
std::optional<double> parseDecimal(std::string_view text);
std::optional<double> parseDecimal(std::string_view text, std::string_view localeId);

}  // namespace text
