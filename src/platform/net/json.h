#pragma once
// Reading JSON that comes from outside: parsing never throws and never takes more than a set
// size, and each field is read with its type checked (a field of another type reads as none).
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace net {

using Json = nlohmann::json;

// Largest JSON text parsed unless told otherwise.
inline constexpr size_t kDefaultJsonLimit = 4 * 1024 * 1024;

// The parsed document, or none when the text is longer than `maxBytes`, not JSON (trailing text
// included), or not valid UTF-8.
std::optional<Json> parseJson(std::string_view text, size_t maxBytes = kDefaultJsonLimit);

// A member of an object: none when `object` is not an object, the member is missing, or it has
// another type.
const Json* objectField(const Json& object, std::string_view key);
const Json* arrayField(const Json& object, std::string_view key);
std::optional<std::string> stringField(const Json& object, std::string_view key);
std::optional<bool> boolField(const Json& object, std::string_view key);
// Any JSON number.
std::optional<double> numberField(const Json& object, std::string_view key);
// A JSON integer within the 64-bit range, or a number with no fraction that fits it (2.0 reads as 2).
std::optional<int64_t> integerField(const Json& object, std::string_view key);

// Elements of an array: none when `array` is not an array or the index is past its end.
const Json* element(const Json& array, size_t index);
const Json* lastElement(const Json& array);

}  // namespace net
