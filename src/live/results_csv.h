#pragma once
// The Live Speed log as a CSV (or tab-separated text) file in the chosen export format.
#include <string>
#include <vector>

#include "live/live_log_reader.h"
#include "kit/setup_csv_record.h"

namespace live {

// The header "Date, Hour, Speed, Unit, Distance, Image, Tracking" and one row per entry, oldest
// first, each line ended by a line feed. In the hour every "," becomes a blank; with the decimal
// "," every "." of speed, distance and tracking becomes ","; the enclosure wraps speed and
// tracking when the entry has them. A field holding the separator, a double quote or a line break is quoted, its
// quotes doubled, so every row keeps its seven fields.
std::string resultsCsv(const std::vector<LiveLogRecord>& entries, const kit::CsvFormat& format);

// "Quorvex_results" and the extension.
std::string resultsFileName(const kit::CsvFormat& format);

// A whole number written with grouping marks ("1,234", "1.234.567", "12 345") without them; any
// other text as it is. Speed texts group only from 1000, where they have no decimals, and a speed
// below 1 starts with "0", so "1.234" cannot be a speed with three decimals.
std::string withoutGrouping(const std::string& number);

}  // namespace live
