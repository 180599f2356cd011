#pragma once
// Fields of the exported result files (CSV or tab-separated text) in the chosen export format.
#include <string>

#include "kit/setup_csv_record.h"

namespace kit {

// One field of an export row. `number` marks a figure: the enclosure wraps it. Any field holding
// the separator, a double quote or a line break is quoted, its quotes doubled, so a row keeps its
// fields whatever they hold.
std::string csvField(const std::string& text, const CsvFormat& format, bool number = false);

// A figure written with "." (locale-free) in the format's decimal mark.
std::string withDecimalMark(std::string figure, const std::string& decimal);

}  // namespace kit
