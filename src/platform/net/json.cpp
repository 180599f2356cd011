/*
 * Parses JSON text and reads typed values from it without throwing on missing fields or wrong
 * types. The field readers go through member(), which gives null for a non-object or an absent
 * key, and then check the type, so callers see one "none" for all of these. The returned pointers
 * refer into the caller's document and last only while it lives unchanged.
 */
#include "platform/net/json.h"

#include <cmath>
#include <limits>

namespace net {
namespace {

const Json* member(const Json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

}  // namespace

std::optional<Json> parseJson(std::string_view text, size_t maxBytes) {
    // Refused before parsing, so an oversized text costs no memory for a tree.
    if (text.size() > maxBytes) return std::nullopt;
    try {
        Json parsed = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
        if (parsed.is_discarded()) return std::nullopt;
        return parsed;
    } catch (const std::exception&) {
        // Only allocation failure can get here with exceptions turned off in the parser.
        return std::nullopt;
    }
}

const Json* objectField(const Json& object, std::string_view key) {
    const Json* m = member(object, key);
    return m != nullptr && m->is_object() ? m : nullptr;
}

const Json* arrayField(const Json& object, std::string_view key) {
    const Json* m = member(object, key);
    return m != nullptr && m->is_array() ? m : nullptr;
}

std::optional<std::string> stringField(const Json& object, std::string_view key) {
    const Json* m = member(object, key);
    if (m == nullptr || !m->is_string()) return std::nullopt;
    return m->get_ref<const std::string&>();
}

std::optional<bool> boolField(const Json& object, std::string_view key) {
    const Json* m = member(object, key);
    if (m == nullptr || !m->is_boolean()) return std::nullopt;
    return m->get<bool>();
}

// Integers are accepted too, but beyond 2^53 they may be rounded: 9007199254740993 becomes
// 9007199254740992. integerField() keeps them exact.
std::optional<double> numberField(const Json& object, std::string_view key) {
    const Json* m = member(object, key);
    if (m == nullptr || !m->is_number()) return std::nullopt;
    return m->get<double>();
}

// Accepts a number written as a float if it is whole: 3.0 gives 3, while 3.5 gives none.
std::optional<int64_t> integerField(const Json& object, std::string_view key) {
    const Json* m = member(object, key);
    if (m == nullptr) return std::nullopt;
    // Tested first because is_number_integer() is also true for unsigned values; there, one above
    // the int64_t maximum would turn negative instead of being refused.
    if (m->is_number_unsigned()) {
        const auto u = m->get<uint64_t>();
        if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
        return static_cast<int64_t>(u);
    }
    if (m->is_number_integer()) return m->get<int64_t>();
    if (m->is_number_float()) {
        const double d = m->get<double>();
        // 2^63 itself is out of range; every double below it converts exactly.
        if (!std::isfinite(d) || d != std::trunc(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
            return std::nullopt;
        return static_cast<int64_t>(d);
    }
    return std::nullopt;
}

const Json* element(const Json& array, size_t index) {
    // The type check comes first: indexing a constant value that isn't an array, or going past its
    // end, is not allowed.
    if (!array.is_array() || index >= array.size()) return nullptr;
    return &array[index];
}

const Json* lastElement(const Json& array) {
    if (!array.is_array() || array.empty()) return nullptr;
    return &array.back();
}

}  // namespace net
