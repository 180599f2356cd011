#pragma once
// How a Value is kept in JSON. Every value is a one-member object naming its type, so that
// types stay apart across a save and load:
//   {"bool": true}  {"int": 12}  {"float": 0.5}  {"double": 0.5}  {"text": "12"}
//   {"bytes": "<base64>"}  {"date": <seconds since 1970>}  {"array": [...]}  {"dict": {...}}
// Non-finite floats, doubles and dates are the texts "inf", "-inf" and "nan". A text that is not
// UTF-8 (JSON holds only UTF-8) is kept byte for byte as {"text-bytes": "<base64>"}.
#include <cstddef>
#include <optional>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "platform/store/value.h"

namespace store {

nlohmann::json toJson(const Value& value);

struct BadValue : std::runtime_error {
    using std::runtime_error::runtime_error;
};
Value fromJson(const nlohmann::json& json);  // throws BadValue, saying what is wrong

// An array whose readable elements are all dictionaries (a list of entries, each standing on its own,
// such as a log) read entry by entry: the entries that cannot be read are left out and counted in
// `leftOut`. None when `json` is not such an array (it is then read, or refused, whole).
std::optional<Array> fromJsonEntries(const nlohmann::json& json, size_t& leftOut);

}  // namespace store
