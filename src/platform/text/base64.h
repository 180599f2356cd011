#pragma once
// Bytes as base64 text: the standard alphabet with "=" padding, no line breaks.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace text {

std::string base64(std::span<const uint8_t> bytes);

// The bytes of a padded base64 text; none when the text is not one (a length that is not a
// multiple of 4, a character outside the alphabet, padding anywhere but at the end).
std::optional<std::vector<uint8_t>> fromBase64(std::string_view text);

}  // namespace text
