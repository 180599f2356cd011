/*
 * Converts numbers to text and back with std::to_chars and std::from_chars, which ignore the
 * locale. The public functions are thin: writeShortest holds the rules shared by the writers of
 * shortest text, and readWhole those shared by the readers.
 */
#include "platform/text/plain_number.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/text/number_text.h"

namespace text {
namespace {

template <typename T>
std::string writeShortest(T value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

template <typename T>
std::optional<T> readWhole(std::string_view text) {
    T value{};
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    // from_chars stops at the first character it can't use, so "12 ", or "1.5" read as an integer,
    // leaves ptr before end and is refused.
    if (text.empty() || result.ec != std::errc() || result.ptr != end) return std::nullopt;
    if constexpr (std::is_floating_point_v<T>) {
        // from_chars takes "nan" and "inf" as valid floating-point text, so they have to be turned
        // away here.
        if (!std::isfinite(value)) return std::nullopt;
    }
    return value;
}

}  // namespace

std::string writeNumber(double value) { return writeShortest(value); }

std::string writeNumber(float value) { return writeShortest(value); }

std::string writeFixed(double value, int fractionDigits) {
    // The largest double has 309 integer digits.
    char buffer[400];
    // 309 integer digits, a sign and the point leave 89 places in the buffer, so
    // kMaxFractionDigits must not grow beyond that.
    const int digits = std::clamp(fractionDigits, 0, kMaxFractionDigits);
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, digits);
    return std::string(buffer, result.ptr);
}

std::optional<double> readDouble(std::string_view text) { return readWhole<double>(text); }

std::optional<float> readFloat(std::string_view text) { return readWhole<float>(text); }

std::optional<int64_t> readInteger(std::string_view text) { return readWhole<int64_t>(text); }

}  // namespace text
