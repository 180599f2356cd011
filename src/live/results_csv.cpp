#include "live/results_csv.h"

#include <cctype>

namespace live {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

void replaceAll(std::string& text, char from, char to) {
    for (char& c : text)
        if (c == from) c = to;
}

bool needsQuotes(const std::string& field, const std::string& separator) {
    if (!separator.empty() && field.find(separator) != std::string::npos) return true;
    return field.find_first_of("\"\r\n") != std::string::npos;
}

std::string quoted(const std::string& field) {
    std::string out = "\"";
    for (char c : field) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// Speed and tracking: missing keys give an empty field without enclosure marks.
std::string numberField(const LiveLogRecord& entry, const char* key, const CsvFormat& f, bool ungroup) {
    auto it = entry.find(key);
    if (it == entry.end()) return csvField("", f, false);
    std::string text = ungroup ? withoutGrouping(it->second) : it->second;
    return csvField(withDecimalMark(std::move(text), f.decimal), f, true);
}

}  // namespace

std::string csvField(const std::string& text, const CsvFormat& f, bool number) {
    if (number && f.enclosure == "\"") return quoted(text);
    if (needsQuotes(text, f.separator)) return quoted(text);
    if (number) return f.enclosure + text + f.enclosure;
    return text;
}

std::string withDecimalMark(std::string figure, const std::string& decimal) {
    if (decimal == ",") replaceAll(figure, '.', ',');
    return figure;
}

std::string withoutGrouping(const std::string& number) {
    // Digit runs parted by one and the same short mark, the first run 1 to 3 digits not starting
    // with 0, the others 2 or 3 digits, the last exactly 3.
    std::vector<std::string> runs;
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
    if (runs.front().size() > 3 || runs.front()[0] == '0' || runs.back().size() != 3) return number;
    for (size_t r = 1; r + 1 < runs.size(); ++r)
        if (runs[r].size() < 2 || runs[r].size() > 3) return number;
    std::string out;
    for (const auto& run : runs) out += run;
    return out;
}

std::string resultsCsv(const std::vector<LiveLogRecord>& entries, const CsvFormat& f) {
    const std::string& sep = f.separator;
    std::string out;
    for (const char* title : {"Date", "Hour", "Speed", "Unit", "Distance", "Image"}) out += csvField(title, f, false) + sep;
    out += csvField("Tracking", f, false) + "\n";
    for (const LiveLogRecord& e : entries) {
        std::string hour = entryText(e, "hour");
        replaceAll(hour, ',', ' ');
        out += csvField(entryText(e, "day"), f, false) + sep;
        out += csvField(hour, f, false) + sep;
        out += numberField(e, "speed", f, true) + sep;
        out += csvField(entryText(e, "speedUnit"), f, false) + sep;
        out += csvField(entryText(e, "distance"), f, false) + sep;
        out += csvField(entryText(e, "image"), f, false) + sep;
        out += numberField(e, "tracking", f, false) + "\n";
    }
    return out;
}

std::string resultsFileName(const CsvFormat& format) { return "Quorvex_results" + format.extension; }

}  // namespace live
