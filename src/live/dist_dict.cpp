/*
 * Reads and writes the stored dictionary of two distances and their unit. Values may be numbers or
 * text; the shared read takes the rule for text as a parameter, so the live reader demands a
 * number from end to end while the other accepts a leading one. The writers store either text with
 * a unit index or floats with a unit factor, and readUnit tells the two apart by type. Distances
 * stay in their stored unit until applyDistDictLive multiplies them by metresPerUnit.
 */
#include "live/dist_dict.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace live {

namespace {

// Parses the longest decimal number at the start of `text`: an optional sign, digits with an
// optional "." and fraction, an optional exponent. Words like "inf" or "nan" are no numbers.
std::optional<double> parsePrefix(const std::string& text, size_t& used) {
    size_t i = 0, n = text.size();
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    size_t digitsStart = i;
    bool digits = false;
    while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) { ++i; digits = true; }
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) { ++i; digits = true; }
    }
    // "5." and ".5" pass; a lone sign or point does not.
    if (!digits) return std::nullopt;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        // Looks ahead with j so that i moves only when a digit follows: "3e+" reads as 3 with used
        // = 1, and the rest counts as trailing text.
        size_t j = i + 1;
        if (j < n && (text[j] == '+' || text[j] == '-')) ++j;
        if (j < n && std::isdigit(static_cast<unsigned char>(text[j]))) {
            while (j < n && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
            i = j;
        }
    }
    double value = 0;
    // std::from_chars accepts no leading plus, so parsing starts after the sign and a minus is put
    // back below.
    auto res = std::from_chars(text.data() + digitsStart, text.data() + i, value,
                               std::chars_format::general);
    // A number beyond the range of double, such as "1e999", is refused here.
    if (res.ec != std::errc() || res.ptr != text.data() + i || !std::isfinite(value)) return std::nullopt;
    if (text[0] == '-') value = -value;
    used = i;
    return value;
}

// Null stands both for nothing stored and for a value of another type.
const store::Dictionary* asDictionary(const std::optional<store::Value>& stored) {
    return stored ? stored->get<store::Dictionary>() : nullptr;
}

// A stored number as a double; non-finite numbers are unusable.
std::optional<double> storedNumber(const store::Value& v) {
    double d;
    if (auto p = v.get<double>()) d = *p;
    else if (auto p = v.get<float>()) d = *p;
    else if (auto p = v.get<int64_t>()) d = static_cast<double>(*p);
    else if (auto p = v.get<bool>()) d = *p ? 1 : 0;
    else return std::nullopt;
    return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
}

// Keep these types in step with storedNumber: a numeric type missing here would be read by
// readDistance as 0.
bool isNumber(const store::Value& v) {
    return v.is<double>() || v.is<float>() || v.is<int64_t>() || v.is<bool>();
}

// A missing key gives no value, so a caller can keep its own, whereas a key with unusable content
// gives 0. The text "12m" is 0 under the whole-text rule and 12 under the leading one.
template <typename TextRule>
std::optional<double> readDistance(const store::Dictionary& dict, const char* key, TextRule rule) {
    auto it = dict.find(key);
    if (it == dict.end()) return std::nullopt;
    if (isNumber(it->second)) return storedNumber(it->second).value_or(0.0);
    if (auto text = it->second.get<std::string>()) return rule(*text).value_or(0.0);
    return 0.0;
}

void readUnit(const store::Dictionary& dict, DistDictFields& out) {
    auto it = dict.find("unit");
    if (it == dict.end()) return;
    if (isNumber(it->second)) {
        auto factor = storedNumber(it->second);
        // A numeric unit is the factor itself, and a factor below 1 marks feet: 0.305 does, 1 does
        // not. Zero, negative or non-finite factors leave the fields as they were.
        if (factor && *factor > 0) {
            out.metresPerUnit = *factor;
            out.feet = *factor < 1;
        }
    } else if (auto text = it->second.get<std::string>(); text && *text == "1") {
        // Text holds the unit index rather than a factor, so "1" selects feet; other text changes
        // nothing.
        out.metresPerUnit = kFeetPerUnit;
        out.feet = true;
    }
}

template <typename TextRule>
std::optional<DistDictFields> read(const std::optional<store::Value>& stored, TextRule rule) {
    const store::Dictionary* dict = asDictionary(stored);
    if (!dict) return std::nullopt;
    DistDictFields f;
    f.distance = readDistance(*dict, "distance", rule);
    f.distanceR = readDistance(*dict, "distanceR", rule);
    readUnit(*dict, f);
    return f;
}

std::string commaToPoint(std::string s) {
    for (char& c : s)
        if (c == ',') c = '.';
    return s;
}

}  // namespace

std::optional<double> parseWholeDecimal(const std::string& text) {
    size_t used = 0;
    auto v = parsePrefix(text, used);
    // Trailing characters, even a space, make the text invalid.
    if (!v || used != text.size()) return std::nullopt;
    return v;
}

std::optional<double> parseLeadingDecimal(const std::string& text) {
    size_t used = 0;
    return parsePrefix(text, used);
}

std::optional<DistDictFields> readDistDictLive(const std::optional<store::Value>& stored) {
    return read(stored, parseWholeDecimal);
}

std::optional<DistDictFields> readDistDictLeading(const std::optional<store::Value>& stored) {
    auto f = read(stored, parseLeadingDecimal);
    if (f) {
        // Missing keys become 0 here, so this reader's callers cannot tell them from a stored
        // zero, as readDistDictLive's can.
        f->distance = f->distance.value_or(0.0);
        f->distanceR = f->distanceR.value_or(0.0);
    }
    return f;
}

void applyDistDictLive(const std::optional<store::Value>& stored, double& distance, double& distanceR) {
    auto f = readDistDictLive(stored);
    if (!f) return;
    // A missing distance leaves the caller's variable untouched. A stored 10 with factor 0.305
    // becomes 3.05.
    if (f->distance) distance = *f->distance * f->metresPerUnit;
    if (f->distanceR) distanceR = *f->distanceR * f->metresPerUnit;
}

store::Dictionary distDictText(const std::string& distanceField, const std::string& distanceRField,
                               int unitIndex) {
    // Empty fields are stored as the defaults 10.0 and 0.0. Commas must become points because
    // parsePrefix knows only the point: "12,5" left as it is would be read back as 0 by the live
    // reader.
    return {
        {"distance", store::Value(distanceField.empty() ? std::string("10.0") : commaToPoint(distanceField))},
        {"distanceR", store::Value(distanceRField.empty() ? std::string("0.0") : commaToPoint(distanceRField))},
        {"unit", store::Value(std::to_string(unitIndex))},
    };
}

store::Dictionary distDictNumber(float distance, float distanceR, int unitIndex) {
    // Index 0 gives 1 and index 1 gives 0.305, the factors readUnit expects. Other indices do not
    // fit: 2 gives -0.39, which readUnit ignores.
    float unit = 1.0f - 0.695f * static_cast<float>(unitIndex);
    return {
        {"distance", store::Value(distance)},
        {"distanceR", store::Value(distanceR)},
        {"unit", store::Value(unit)},
    };
}

int distDictUnitIndex(const std::optional<store::Value>& stored) {
    auto f = readDistDictLive(stored);
    return f && f->feet ? 1 : 0;
}

std::string distDictFieldText(const std::optional<store::Value>& stored, const char* key) {
    const store::Dictionary* dict = asDictionary(stored);
    if (!dict) return {};
    auto it = dict->find(key);
    if (it == dict->end()) return {};
    if (auto text = it->second.get<std::string>()) return *text;
    // The shortest text of a double takes at most 24 characters, so the conversions below cannot
    // run out of room.
    char buf[64];
    std::to_chars_result res;
    // Floats are handled apart because widening them first would expose extra digits: 0.1f would
    // print as 0.10000000149011612.
    if (auto f = it->second.get<float>()) {
        if (!std::isfinite(*f)) return "0";
        res = std::to_chars(buf, buf + sizeof buf, *f);  // shortest text of the float itself
    } else {
        auto d = storedNumber(it->second);
        res = std::to_chars(buf, buf + sizeof buf, d.value_or(0.0));
    }
    return std::string(buf, res.ptr);
}

}  // namespace live
