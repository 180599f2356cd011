/*
 * Writes one value as a field of an export row, choosing between double quotes, the format's
 * enclosure and the bare text.
 */
#include "kit/csv_field.h"

#include <algorithm>

namespace kit {

namespace {

bool needsQuotes(const std::string& field, const std::string& separator) {
    // An empty separator is tested first because find would match it at position 0 and every field
    // would be quoted.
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

}  // namespace

std::string csvField(const std::string& text, const CsvFormat& f, bool number) {
    if (number && f.enclosure == "\"") return quoted(text);
    // Quoting wins over the enclosure: the figure 12,5 with separator "," comes out in double
    // quotes whatever the enclosure is.
    if (needsQuotes(text, f.separator)) return quoted(text);
    if (number) return f.enclosure + text + f.enclosure;
    return text;
}

std::string withDecimalMark(std::string figure, const std::string& decimal) {
    if (decimal == ",") std::replace(figure.begin(), figure.end(), '.', ',');
    return figure;
}

}  // namespace kit
