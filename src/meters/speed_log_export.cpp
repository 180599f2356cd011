/*
 * Turns stored log lines into the texts that leave the log: a CSV export, an on-screen view and a
 * mail text, along with file names and mail wording. The CSV and the view split each line into
 * fields first, while the mail text works on whole lines and changes characters throughout.
 */
#include "meters/speed_log_export.h"

#include <algorithm>
#include <cctype>

#include "kit/csv_field.h"
#include "kit/setup_export.h"
#include "meters/speed_log.h"
#include "platform/text/date_text.h"

namespace meters {

namespace {

constexpr const char* kHeader[] = {"Date", "Hour", "Speed", "Unit", "Distance", "Direction", "Error", "Image"};

std::string replaced(std::string text, char from, char to) {
    std::replace(text.begin(), text.end(), from, to);
    return text;
}

// A figure of the log in the export's decimal mark.
std::string figure(const std::string& text, const kit::CsvFormat& f, LogExporter exporter) {
    // For a "," decimal both exporters turn "12.5" into "12,5"; otherwise only resultsM turns
    // "12,5" into "12.5", and the other leaves the text as logged.
    if (f.decimal == ",") return replaced(text, '.', ',');
    return exporter == LogExporter::resultsM ? replaced(text, ',', '.') : text;
}

}  // namespace

kit::CsvFormat speedLogFormat(const std::optional<store::Value>& setupExport, bool decimalComma) {
    if (const auto stored = kit::readSetupExport(setupExport)) return kit::csvFormatOf(*stored);
    return kit::csvFormatDefaults(decimalComma);
}

std::string speedLogCsv(const std::vector<std::string>& lines, const kit::CsvFormat& f, LogExporter exporter) {
    const std::string& sep = f.separator;
    std::string out;
    for (const char* name : kHeader) out += (out.empty() ? "" : sep) + name;
    // The minimum also guards the indexing below: the first four fields are read without another
    // check, and the later ones only after the tests for 7 and 8.
    const size_t least = exporter == LogExporter::resultsM ? 7 : 4;
    for (const std::string& line : lines) {
        const std::vector<std::string> v = speedLogFields(line);
        if (v.size() < least) continue;
        out += "\n" + kit::csvField(v[0], f) + sep + kit::csvField(v[1], f) + sep +
               kit::csvField(figure(v[2], f, exporter), f, true) + sep + kit::csvField(v[3], f) + sep;
        // The separator after the unit is already written, so such a row ends with one.
        if (v.size() < 7) continue;  // an older writer's short line ends after its unit
        out += kit::csvField(figure(v[4], f, exporter), f, true) + sep + kit::csvField(v[5], f) + sep +
               kit::csvField(figure(v[6], f, exporter), f, true);
        if (v.size() >= 8) out += sep + kit::csvField(v[7], f);
    }
    return out;
}

std::string speedLogView(const std::vector<std::string>& lines, bool decimalComma) {
    std::string out;
    // Starts without a value rather than as an empty text, so the first line shown gets a date
    // heading even if its date is empty.
    std::optional<std::string> lastDate;
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        const std::vector<std::string> v = speedLogFields(*it);
        // The first field can be read unchecked because splitting gives at least one; the others
        // are tested, so a short line shows what it has.
        if (v[0] != lastDate) {
            out += "\n\n" + v[0];
            lastDate = v[0];
        }
        if (v.size() >= 2) out += "\n" + v[1];
        if (v.size() >= 3) out += " - " + v[2];
        if (v.size() >= 4) out += " " + v[3];
    }
    return decimalComma ? replaced(out, '.', ',') : out;
}

std::string speedLogMailText(const std::vector<std::string>& lines, bool decimalComma) {
    std::string out = "Date;Hour;Speed;Unit;Distance;Direction;Error;Image";
    for (const std::string& line : lines) out += "\n" + line;
    if (decimalComma) return out;
    // The commas must go before the semicolons become commas, or the new separators would be
    // removed as well: "1,234.5;km/h" becomes "1234.5,km/h".
    out.erase(std::remove(out.begin(), out.end(), ','), out.end());
    return replaced(out, ';', ',');
}

std::string dateFileName(const std::string& prefix, const std::string& dateText, const std::string& extension) {
    std::string date = dateText;
    for (char& c : date)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) c = '-';
    if (date == "." || date == "..") date = "-";
    return prefix + date + extension;
}

std::string resultsMExportName(double now, const std::string& extension) {
    return dateFileName("Quorvex_", text::formatDate(now, text::DateStyle::shortStyle, text::DateStyle::none),
                        extension);
}

std::string resultsSpeedMExportName(const std::string& extension) { return "Quorvex_results" + extension; }

std::string mailAttachmentName(double now) {
    return dateFileName("Quorvex_", text::formatDate(now, text::DateStyle::shortStyle, text::DateStyle::none), "");
}

std::string setupMailBody(const std::string& text) { return "Speed measurements from Quorvex \n\n" + text; }

std::string cannotSendMailText(const std::string& why) {
    const std::string advice = "Check if your mail account is properly set up and try again";
    if (why.empty()) return advice;
    std::string sentence = why;
    // The early return above guarantees a first character, and toupper needs a value in the
    // unsigned char range.
    sentence[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sentence[0])));
    return sentence + ".\n" + advice;
}

}  // namespace meters
