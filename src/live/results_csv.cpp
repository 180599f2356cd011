/*
 * Turns speed log records into one text table whose separator, decimal mark and enclosure come
 * from the format passed in. Records go through kit::csvField field by field; speed and tracking
 * pass numberField first, which swaps the decimal mark and, for speed alone, strips the grouping
 * marks. Stripping has to come before the swap, or with a decimal comma a grouped "1.234" would
 * leave as "1,234" and read as a small decimal.
 */
#include "live/results_csv.h"

#include <algorithm>
#include <cctype>

#include "kit/csv_field.h"

namespace live {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Speed and tracking: missing keys give an empty field without enclosure marks.
std::string numberField(const LiveLogRecord& entry, const char* key, const kit::CsvFormat& f, bool ungroup) {
    auto it = entry.find(key);
    if (it == entry.end()) return kit::csvField("", f, false);
    std::string text = ungroup ? withoutGrouping(it->second) : it->second;
    return kit::csvField(kit::withDecimalMark(std::move(text), f.decimal), f, true);
}

}  // namespace

std::string withoutGrouping(const std::string& number) {
    // Digit runs parted by one and the same short mark, the first run 1 to 3 digits not starting
    // with 0, the others 2 or 3 digits, the last exactly 3.
    std::vector<std::string> runs;
    // The mark seen so far, empty until the first one. A later mark that differs, as in "1.234,5",
    // makes the function return the text unchanged.
    std::string mark;
    size_t i = 0;
    while (i < number.size()) {
        size_t start = i;
        while (i < number.size() && isDigit(number[i])) ++i;
        if (i == start) return number;
        runs.push_back(number.substr(start, i - start));
        if (i == number.size()) break;
        size_t markStart = i;
        while (i < number.size() && !isDigit(number[i])) ++i;
        std::string m = number.substr(markStart, i - markStart);
        if (m.size() > 3 || m == "-" || (!mark.empty() && m != mark)) return number;
        for (char c : m)
            if (std::isalnum(static_cast<unsigned char>(c))) return number;
        mark = m;
        if (i == number.size()) return number;
    }
    if (runs.size() < 2) return number;
    // "1.234.567" gives the runs 1, 234 and 567, passes and becomes "1234567". "12.5" fails on its
    // one-digit last run and "0.123" on its leading 0, so both keep their decimals.
    if (runs.front().size() > 3 || runs.front()[0] == '0' || runs.back().size() != 3) return number;
    for (size_t r = 1; r + 1 < runs.size(); ++r)
        if (runs[r].size() < 2 || runs[r].size() > 3) return number;
    std::string out;
    for (const auto& run : runs) out += run;
    return out;
}

std::string resultsCsv(const std::vector<LiveLogRecord>& entries, const kit::CsvFormat& f) {
    const std::string& sep = f.separator;
    std::string out;
    for (const char* title : {"Date", "Hour", "Speed", "Unit", "Distance", "Image"}) out += kit::csvField(title, f, false) + sep;
    out += kit::csvField("Tracking", f, false) + "\n";
    for (const LiveLogRecord& e : entries) {
        std::string hour = entryText(e, "hour");
        std::replace(hour.begin(), hour.end(), ',', ' ');
        out += kit::csvField(entryText(e, "day"), f, false) + sep;
        out += kit::csvField(hour, f, false) + sep;
        out += numberField(e, "speed", f, true) + sep;
        out += kit::csvField(entryText(e, "speedUnit"), f, false) + sep;
        // Distance gets the decimal swap but no ungrouping, and it goes without the enclosure even
        // when the entry has one.
        out += kit::csvField(kit::withDecimalMark(entryText(e, "distance"), f.decimal), f, false) + sep;
        out += kit::csvField(entryText(e, "image"), f, false) + sep;
        out += numberField(e, "tracking", f, false) + "\n";
    }
    return out;
}

std::string resultsFileName(const kit::CsvFormat& format) { return "Quorvex_results" + format.extension; }

}  // namespace live
