/*
 * Converts a Value to tagged JSON and back. toJson picks the tag from the type held and calls
 * itself for the elements of arrays and dictionaries. fromJson hands over to fromJsonAt, which
 * checks that a payload has the JSON type its tag calls for before reading it, and passes a
 * growing depth down with each level. A mismatch throws BadValue and ends the whole read, except
 * in fromJsonEntries, which catches it per entry and goes on.
 */
#include "platform/store/value_json.h"

#include <cmath>
#include <limits>
#include <string>

#include "platform/text/base64.h"

namespace store {
namespace {

using nlohmann::json;

// Turns the empty result of fromBase64 into BadValue, so that callers get complete bytes or an
// exception.
Bytes unbase64(const std::string& text) {
    auto bytes = text::fromBase64(text);
    if (!bytes) throw BadValue("bytes: not base64");
    return std::move(*bytes);
}

// JSON texts are UTF-8; any other bytes in a text are kept exactly, as base64 under their own tag.
bool isUtf8(const std::string& s) {
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        size_t n = 0;
        uint32_t cp = 0;
        if (c < 0x80) { ++i; continue; }
        if ((c & 0xe0) == 0xc0) n = 1, cp = c & 0x1f;
        else if ((c & 0xf0) == 0xe0) n = 2, cp = c & 0x0f;
        else if ((c & 0xf8) == 0xf0) n = 3, cp = c & 0x07;
        else return false;
        // The last continuation byte sits at i + n, so that index must lie inside the text. A text
        // cut off after e2 82 has size 2 and n = 2, and is refused here before the loop reads past
        // its end.
        if (i + n >= s.size()) return false;
        for (size_t k = 1; k <= n; ++k) {
            const auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xc0) != 0x80) return false;
            // Each continuation byte adds six bits: e2 82 ac goes from 0x2 to 0x82 to 0x20ac.
            cp = cp << 6 | (d & 0x3f);
        }
        // Indexed by n, the count of continuation bytes; entry 0 is a filler, as ASCII has already
        // moved on. The pair c0 80 decodes to 0, below 0x80, and is refused as overlong.
        constexpr uint32_t smallest[] = {0, 0x80, 0x800, 0x10000};
        if (cp < smallest[n] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return false;
        i += n + 1;
    }
    return true;
}

// JSON has no number for these three cases and the library would write them as null, which loses
// the value. unreal reads the same spellings back.
json real(double d) {
    if (std::isnan(d)) return "nan";
    if (std::isinf(d)) return d > 0 ? "inf" : "-inf";
    return d;
}

// Whole numbers pass too, so {"double": 1} reads as 1.0. Among strings just the exact spellings
// from real count; "1.5" in quotes throws. `type` serves the error message alone.
double unreal(const json& j, const char* type) {
    if (j.is_number()) return j.get<double>();
    if (j.is_string()) {
        const auto& s = j.get_ref<const std::string&>();
        if (s == "nan") return std::numeric_limits<double>::quiet_NaN();
        if (s == "inf") return std::numeric_limits<double>::infinity();
        if (s == "-inf") return -std::numeric_limits<double>::infinity();
    }
    throw BadValue(std::string(type) + ": not a number");
}

// Records the program writes nest a few levels; a file nested deeper is damaged or hostile, and reading
// it further would only exhaust the stack.
constexpr int kMaxDepth = 100;

}  // namespace

json toJson(const Value& value) {
    return std::visit(
        [](const auto& v) -> json {
            using T = std::decay_t<decltype(v)>;
            // The library takes a braced pair whose first item is a string as an object member, so
            // each branch yields the one-member object that fromJsonAt demands.
            if constexpr (std::is_same_v<T, bool>) return {{"bool", v}};
            else if constexpr (std::is_same_v<T, int64_t>) return {{"int", v}};
            else if constexpr (std::is_same_v<T, float>) return {{"float", real(v)}};
            else if constexpr (std::is_same_v<T, double>) return {{"double", real(v)}};
            else if constexpr (std::is_same_v<T, std::string>) {
                if (isUtf8(v)) return {{"text", v}};
                return {{"text-bytes", text::base64(Bytes(v.begin(), v.end()))}};
            }
            else if constexpr (std::is_same_v<T, Bytes>) return {{"bytes", text::base64(v)}};
            else if constexpr (std::is_same_v<T, Date>) return {{"date", real(v.secondsSince1970)}};
            else if constexpr (std::is_same_v<T, Array>) {
                // Starting from an explicit empty array matters: a default json is null, and an
                // empty Array written as null would be refused by the is_array check on reading.
                // The dictionary branch starts from object() for the same reason.
                json items = json::array();
                for (const Value& item : v) items.push_back(toJson(item));
                return {{"array", std::move(items)}};
            } else {
                json members = json::object();
                for (const auto& [key, item] : v) members[key] = toJson(item);
                return {{"dict", std::move(members)}};
            }
        },
        value.storage);
}

namespace {

Value fromJsonAt(const json& j, int depth) {
    if (depth > kMaxDepth) throw BadValue("nested deeper than " + std::to_string(kMaxDepth) + " levels");
    // The object test comes first because a one-element array also has size 1 but no key to read.
    if (!j.is_object() || j.size() != 1) throw BadValue("not a one-member object naming its type");
    const std::string& type = j.begin().key();
    const json& payload = j.begin().value();
    if (type == "bool") {
        // The type is tested before each get because a mismatched get throws the library's own
        // exception, which the BadValue handler in fromJsonEntries would not catch.
        if (!payload.is_boolean()) throw BadValue("bool: not true or false");
        return payload.get<bool>();
    }
    if (type == "int") {
        if (!payload.is_number_integer()) throw BadValue("int: not an integer");
        // The parser stores non-negative integers as unsigned. 9223372036854775807 passes; one
        // more would turn negative in the conversion to int64_t, so it is refused.
        if (payload.is_number_unsigned() && payload.get<uint64_t>() > uint64_t(std::numeric_limits<int64_t>::max()))
            throw BadValue("int: too large");
        return payload.get<int64_t>();
    }
    if (type == "float") {
        const double d = unreal(payload, "float");
        // Casting a finite double beyond the float range is undefined, so 1e39 is refused.
        // Infinities and NaN skip the test, since they convert as they are.
        if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max()) throw BadValue("float: out of range");
        return static_cast<float>(d);
    }
    if (type == "double") return unreal(payload, "double");
    if (type == "text") {
        if (!payload.is_string()) throw BadValue("text: not a string");
        return payload.get<std::string>();
    }
    if (type == "text-bytes") {
        if (!payload.is_string()) throw BadValue("text-bytes: not a string");
        const Bytes bytes = unbase64(payload.get_ref<const std::string&>());
        return std::string(bytes.begin(), bytes.end());
    }
    if (type == "bytes") {
        if (!payload.is_string()) throw BadValue("bytes: not a string");
        return unbase64(payload.get_ref<const std::string&>());
    }
    if (type == "date") return Date{unreal(payload, "date")};
    if (type == "array") {
        if (!payload.is_array()) throw BadValue("array: not an array");
        Array items;
        items.reserve(payload.size());
        // One unreadable element throws out of this loop and discards the elements read so far.
        for (const json& item : payload) items.push_back(fromJsonAt(item, depth + 1));
        return items;
    }
    if (type == "dict") {
        if (!payload.is_object()) throw BadValue("dict: not an object");
        Dictionary members;
        for (const auto& [key, item] : payload.items()) members.emplace(key, fromJsonAt(item, depth + 1));
        return members;
    }
    throw BadValue("unknown type \"" + type + "\"");
}

}  // namespace

Value fromJson(const json& j) { return fromJsonAt(j, 1); }

// `leftOut` is written just before a successful return; when the result is none, the caller's
// variable keeps its old value.
std::optional<Array> fromJsonEntries(const json& j, size_t& leftOut) {
    if (!j.is_object() || j.size() != 1 || !j.contains("array") || !j["array"].is_array()) return std::nullopt;
    Array entries;
    size_t unreadable = 0;
    for (const json& item : j["array"]) {
        try {
            // Depth 2 is what an element gets through fromJson, where the array itself is level 1,
            // so both ways accept the same nesting.
            Value entry = fromJsonAt(item, 2);
            // An element that reads well but is no dictionary shows that this is not a list of
            // entries, so the whole result is none rather than one more left out.
            if (!entry.is<Dictionary>()) return std::nullopt;
            entries.push_back(std::move(entry));
        } catch (const BadValue&) {
            ++unreadable;
        }
    }
    // An empty array and one with no readable entry both end here as none.
    if (entries.empty()) return std::nullopt;
    leftOut = unreadable;
    return entries;
}

}  // namespace store
