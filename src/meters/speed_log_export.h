#pragma once
// What the Duroz I results and settings screens make of the speed log: the log view's text, the
// exported CSV or text file, the mailed text and the export's file names.
#include <optional>
#include <string>
#include <vector>

#include "kit/setup_csv_record.h"
#include "platform/store/value.h"

namespace meters {

// The two results screens export alike but for short lines and decimal marks.
enum class LogExporter {
    resultsSpeedM,  // every line of at least 4 fields; "." made "," for a "," decimal only
    resultsM,       // only lines of at least 7 fields; the other mark made the chosen one both ways
};

// The export format: the stored "setupExport" record, or without one the locale's (a decimal
// comma takes ";" and ",", else "," and "."), no enclosure, ".csv".
kit::CsvFormat speedLogFormat(const std::optional<store::Value>& setupExport, bool decimalComma);

// The export text: the header "Date", "Hour", "Speed", "Unit", "Distance", "Direction", "Error",
// "Image" joined by the separator, then each exported line after a line feed (the text does not
// end with one); speed, distance and error are enclosed. A field holding the separator or a quote
// is quoted, so a row keeps its fields.
std::string speedLogCsv(const std::vector<std::string>& lines, const kit::CsvFormat& format, LogExporter exporter);

// The log view: newest first; each day's results under a blank line and its date, each result
// "time - speed unit" on a line of its own. A decimal-comma locale gets "," for every ".".
std::string speedLogView(const std::vector<std::string>& lines, bool decimalComma);

// The settings screen's mailed text: "Date;Hour;Speed;Unit;Distance;Direction;Error;Image" and
// each line after a line feed; in a decimal-point locale every "," removed, then every ";" made ",".
std::string speedLogMailText(const std::vector<std::string>& lines, bool decimalComma);

// A file name from a date text: every "/" (and any other path separator or control character)
// made "-", so a short date style like "12/18/26" stays one name in the folder.
std::string dateFileName(const std::string& prefix, const std::string& dateText, const std::string& extension);

// The file names: resultsM's export "Quorvex_<short date><extension>", ResultsSpeedM's
// "Quorvex_results<extension>", the settings screen's mailed attachment "Quorvex_<short date>".
std::string resultsMExportName(double now, const std::string& extension);
std::string resultsSpeedMExportName(const std::string& extension);
std::string mailAttachmentName(double now);

inline constexpr const char* kMailSubject = "From Quorvex";
inline constexpr const char* kResultsMMailBody = "Speed measurements from Quorvex";
inline constexpr const char* kResultsMAttachment = "speed_export.csv";
// The settings screen's mail body: "Speed measurements from Quorvex \n\n" and the text.
std::string setupMailBody(const std::string& text);

// The "Can not send mail" alert's text: the mail service's reason as a sentence, then what to do.
inline constexpr const char* kCannotSendMailTitle = "Can not send mail";
std::string cannotSendMailText(const std::string& why);

}  // namespace meters
