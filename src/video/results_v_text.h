#pragma once
// The results screen's text and the tracking export. The text is one "label \t value" line per
// figure, in the user's locale. The export writes the same lines with the separator for the tab,
// then a table of the tracked entries in the entered unit; every figure in it is written
// locale-free and then given the chosen decimal mark.
#include <optional>
#include <string>
#include <vector>

#include "kit/setup_csv_record.h"
#include "platform/store/user_defaults.h"
#include "platform/store/value.h"
#include "kit/setup_export.h"
#include "video/video_records.h"
#include "video/video_result.h"

namespace video {

// The distance record as this screen reads it: the entered distance and the metres per unit.
struct ResultsUnit {
    double distance = 0;       // in the entered unit; 0 without a record
    double metresPerUnit = 1;  // below 1: feet
    const char* label() const { return metresPerUnit < 1 ? "ft" : "m"; }
};
ResultsUnit resultsUnitFrom(const store::UserDefaults& defaults);

struct ResultLine {
    const char* label;
    double value;
    int digits;           // fraction digits; -1 for a count
    std::string unit;     // what follows the value
};
// `path` in frame pixels, as the chosen graph measured it.
std::vector<ResultLine> resultLines(const VideoResult& resultDict, size_t trackedPoints, double trackedTime,
                                    double path, const ResultsUnit& unit);

// The lines as the screen shows them.
std::string resultsScreenText(const std::vector<ResultLine>& lines);

// The export's format: the stored record's texts, or ".", "," and ".csv" without one.
kit::CsvFormat exportFormat(const std::optional<kit::SetupExport>& stored);

// Whether a usable distance is set (above 0 and finite); without one the export says so.
inline constexpr const char* kNoExportDistanceHead = "No distance set";
inline constexpr const char* kNoExportDistanceMessage = "Set the distance or measure the object size in SETUP";
bool hasExportDistance(const ResultsUnit& unit);

// "Quorvex_tracking" and the extension.
std::string trackingFileName(const kit::CsvFormat& format);

// The lines, a blank line, the header "Time(s), x(unit), y(unit), Dist(unit)" and one row per
// entry: its time (0 on the first row), x and y in the unit from the bottom-left corner of the
// frame, and the path so far. An entry where nothing was found has empty x and y and adds no path.
std::string trackingExport(const std::vector<ResultLine>& lines, const BlobArray& entries, FrameSize frame, float currFov,
                           const ResultsUnit& unit, const kit::CsvFormat& format);

}  // namespace video
