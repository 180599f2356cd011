#pragma once
// The Duroz I speed log "speedlog" as its results and settings screens read it: one text line per
// result, oldest first, fields separated by ";" (date, time, speed, unit, distance, direction,
// error, and the snapshot's file name once saved). Here: the log view, the two exports and the
// names of the files they are written to.
#include <optional>
#include <string>
#include <vector>

#include "kit/setup_csv_record.h"
#include "platform/store/value.h"

namespace meters {

inline constexpr const char* kSpeedLogKey = "speedlog";

// The stored lines; none when there is no log or an entry is not a text.
std::optional<std::vector<std::string>> speedLogLines(const std::optional<store::Value>& stored);

// Newest first, each day's results under one date line: "\n\n<date>" whenever the date changes,
// then "\n<time> - <speed> <unit>" as far as the line has those fields. With a decimal comma
// every "." becomes ",".
std::string speedLogViewText(const std::vector<std::string>& lines, bool decimalComma);

// The two exports of the log in a format. Both start with the header and put each row on a line
// of its own after it (no line feed at the end); speed, distance and error take the enclosure.
// The newer screen exports every line of at least 4 fields (a line of 4 to 6 ends after the unit
// and a separator) and makes "." the chosen mark; the older one exports lines of at least 7 fields
// and writes both marks as the chosen one.
std::string speedLogCsv(const std::vector<std::string>& lines, const kit::CsvFormat& format);
std::string speedLogCsvOld(const std::vector<std::string>& lines, const kit::CsvFormat& format);

// "Quorvex_" and a date text, with any path separator in the date made "-", so the name stays one
// file in its folder; then the extension.
std::string datedFileName(const std::string& date, const std::string& extension);

}  // namespace meters
