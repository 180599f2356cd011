#include "meters/speed_log_export.h"

#include "kit/csv_field.h"

namespace meters {

namespace {

std::vector<std::string> splitFields(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    while (true) {
        const size_t end = line.find(';', start);
        fields.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return fields;
        start = end + 1;
    }
}

std::string withMark(std::string figure, const std::string& decimal, bool bothWays) {
    const char mark = decimal == "," ? ',' : '.';
    const char other = mark == ',' ? '.' : ',';
    if (mark == '.' && !bothWays) return figure;
    for (char& c : figure)
        if (c == other) c = mark;
    return figure;
}

std::string header(const kit::CsvFormat& f) {
    std::string out;
    for (const char* name : {"Date", "Hour", "Speed", "Unit", "Distance", "Direction", "Error", "Image"}) {
        if (!out.empty()) out += f.separator;
        out += name;
    }
    return out;
}

// One row; `bothWays` is the older screen's decimal rule.
std::string row(const std::vector<std::string>& fields, const kit::CsvFormat& f, bool bothWays) {
    auto text = [&](size_t i) { return kit::csvField(fields[i], f); };
    auto figure = [&](size_t i) { return kit::csvField(withMark(fields[i], f.decimal, bothWays), f, true); };
    const std::string& sep = f.separator;
    std::string out = "\n" + text(0) + sep + text(1) + sep + figure(2) + sep + text(3) + sep;
    if (fields.size() < 7) return out;
    out += figure(4) + sep + text(5) + sep + figure(6);
    if (fields.size() > 7) out += sep + text(7);
    return out;
}

}  // namespace

std::optional<std::vector<std::string>> speedLogLines(const std::optional<store::Value>& stored) {
    const store::Array* array = stored ? stored->get<store::Array>() : nullptr;
    if (array == nullptr) return std::nullopt;
    std::vector<std::string> lines;
    for (const store::Value& v : *array) {
        const std::string* line = v.get<std::string>();
        if (line == nullptr) return std::nullopt;
        lines.push_back(*line);
    }
    return lines;
}

std::string speedLogViewText(const std::vector<std::string>& lines, bool decimalComma) {
    std::string out;
    std::optional<std::string> lastDate;
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        const std::vector<std::string> f = splitFields(*it);
        if (!lastDate || *lastDate != f[0]) {
            out += "\n\n" + f[0];
            lastDate = f[0];
        }
        if (f.size() >= 2) out += "\n" + f[1];
        if (f.size() >= 3) out += " - " + f[2];
        if (f.size() >= 4) out += " " + f[3];
    }
    if (decimalComma)
        for (char& c : out)
            if (c == '.') c = ',';
    return out;
}

std::string speedLogCsv(const std::vector<std::string>& lines, const kit::CsvFormat& format) {
    std::string out = header(format);
    for (const std::string& line : lines) {
        const std::vector<std::string> fields = splitFields(line);
        if (fields.size() >= 4) out += row(fields, format, false);
    }
    return out;
}

std::string speedLogCsvOld(const std::vector<std::string>& lines, const kit::CsvFormat& format) {
    std::string out = header(format);
    for (const std::string& line : lines) {
        const std::vector<std::string> fields = splitFields(line);
        if (fields.size() >= 7) out += row(fields, format, true);
    }
    return out;
}

std::string datedFileName(const std::string& date, const std::string& extension) {
    std::string name = "Quorvex_" + date;
    for (char& c : name)
        if (c == '/' || c == '\\') c = '-';
    return name + extension;
}

}  // namespace meters
