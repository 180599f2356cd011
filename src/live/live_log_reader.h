#pragma once
// Reading the Live Speed log, "liveLog": a list of text-to-text maps, oldest first, with the keys
// "day", "hour", "speed", "speedUnit", "image", "tracking" and "distance" (missing in older entries).
// A record keeps which keys an entry has: a missing speed is exported without enclosure marks.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/store/value.h"

namespace live {

using LiveLogRecord = std::map<std::string, std::string>;

// The entries in stored order. An element that is not a map is left out and a value that is not
// a text reads as a missing key, so one damaged entry costs only itself. A stored value that is
// not a list gives no entries.
std::vector<LiveLogRecord> readLiveLog(const std::optional<store::Value>& stored);

// The entry's text under `key`, empty when it has none.
const std::string& entryText(const LiveLogRecord& entry, const std::string& key);

// The log view: one line per entry, newest first: the day without its last four characters (the
// year), a blank, the hour, two blanks, the speed, a blank and the unit. With a decimal comma
// every "." of the whole text becomes ",".
std::string logViewText(const std::vector<LiveLogRecord>& entries, bool decimalComma);

}  // namespace live
