#pragma once
// What can still be read of a records file that is not valid JSON (cut short by a full disk or a
// crash, a byte changed, a syntax error): the records that are complete in it.
#include <string_view>

#include <nlohmann/json.hpp>

namespace store {

// An object of the complete records, in the file's layout (one member per record, each a value as
// value_json.h keeps it); empty when nothing can be read. A record cut off in the middle is left out,
// except a list of entries (an array of dictionaries), which keeps its complete entries. After a
// syntax error, reading goes on at the next record the file starts on a line of its own.
nlohmann::json salvageRecords(std::string_view text);

// Whether `items` (a JSON array of stored values) is a list of entries: every element a dictionary,
// each standing on its own, so that losing one does not change what the others mean.
bool isEntryList(const nlohmann::json& items);

}  // namespace store
