/*
 * Turns a measured result into labelled figures, then writes them as screen text or as a delimited
 * export. resultLines sets the order, digits and units, and both writers take their values from it
 * through figure, so they differ only in locale and decimal mark. The export adds a table worked
 * out from the entries themselves and scaled by the entered distance, so hasExportDistance has to
 * hold before its lengths mean anything.
 */
#include "video/results_v_text.h"

#include <cmath>

#include "kit/number_texts.h"
#include "kit/dist_dict.h"
#include "kit/csv_field.h"
#include "platform/text/plain_number.h"
#include "video/results_v_graph.h"

namespace video {

namespace {

// Each figure is rounded once, here; the screen and the export show this rounding.
std::string figure(const ResultLine& line) {
    if (line.digits < 0) return std::to_string(static_cast<long long>(line.value));
    // With one digit, -0.04 is written "-0.0" and loses its sign below, while -0.14 gives "-0.1"
    // and keeps it.
    std::string fixed = text::writeFixed(line.value, line.digits);
    // A value that rounds to zero reads as zero: a level path is no "-0.0" degrees.
    if (fixed.front() == '-' && fixed.find_first_not_of("-0.") == std::string::npos) fixed.erase(0, 1);
    return fixed;
}

}  // namespace

ResultsUnit resultsUnitFrom(const store::UserDefaults& defaults) {
    ResultsUnit out;
    if (const auto d = kit::readDistDictLeading(defaults.object(kit::kDistDictKey))) {
        out.distance = d->distance.value_or(0);
        out.metresPerUnit = d->metresPerUnit;
    }
    return out;
}

std::vector<ResultLine> resultLines(const VideoResult& r, size_t trackedPoints, double trackedTime, double path,
                                    const ResultsUnit& unit) {
    // Speeds up to 9.99 get two decimals and faster ones get one: 9.5 reads 9.50, 24.68 reads
    // 24.7. distCorr takes the path from pixels to metres and the division takes it to the unit:
    // 500 pixels at 0.004 are 2.0 m, or 6.6 ft at 0.3048 metres per unit.
    const double speed = r.speed;
    return {
        {"Mid point speed", speed, speed > 9.99 ? 1 : 2, " " + r.speedUnit},
        {"Acceleration", r.acc, 2, " g"},
        {"Speed change", static_cast<double>(r.speedChange) * 100, 1, " %"},
        {"Tracked points", static_cast<double>(trackedPoints), -1, ""},
        {"Tracked time", trackedTime, 3, " s"},
        {"Tracked path", path * r.distCorr / unit.metresPerUnit, 1, std::string(" ") + unit.label()},
        {"Path angle start", r.alpha0, 1, "\u00b0"},
        {"Path angle end", r.alpha1, 1, "\u00b0"},
        {"Track confidence", r.confidence, 1, ""},
    };
}

std::string resultsScreenText(const std::vector<ResultLine>& lines) {
    std::string out;
    for (const ResultLine& line : lines) {
        if (!out.empty()) out += '\n';
        // The rounded figure in the user's locale: formatting it again changes no digit.
        const std::string value =
            line.digits < 0 ? figure(line) : kit::deciMal(text::readFloat(figure(line)).value_or(0), line.digits);
        out += std::string(line.label) + " \t" + value + line.unit;
    }
    return out;
}

kit::CsvFormat exportFormat(const std::optional<kit::SetupExport>& stored) {
    return kit::csvFormatOf(stored.value_or(kit::SetupExport{}));
}

bool hasExportDistance(const ResultsUnit& unit) { return std::isfinite(unit.distance) && unit.distance > 0; }

std::string trackingFileName(const kit::CsvFormat& format) { return "Quorvex_tracking" + format.extension; }

std::string trackingExport(const std::vector<ResultLine>& lines, const BlobArray& entries, FrameSize frame, float currFov,
                           const ResultsUnit& unit, const kit::CsvFormat& f) {
    const std::string& sep = f.separator;
    // The decimal mark goes in before csvField sees the text, because a comma mark can be the same
    // character as the separator.
    auto number = [&](double value, int digits) {
        return kit::csvField(kit::withDecimalMark(text::writeFixed(value, digits), f.decimal), f, true);
    };
    std::string out;
    for (const ResultLine& line : lines) {
        out += kit::csvField(std::string(line.label) + " ", f) + sep;
        out += kit::csvField(kit::withDecimalMark(figure(line), f.decimal) + line.unit, f) + "\n";
    }
    const std::string u = unit.label();
    out += "\n" + kit::csvField("Time(s)", f) + sep + kit::csvField("x(" + u + ")", f) + sep +
           kit::csvField("y(" + u + ")", f) + sep + kit::csvField("Dist(" + u + ")", f);

    // Length per frame pixel in the entered unit.
    const double m = static_cast<double>(currFov) * unit.distance / frame.width;
    // Summed over the raw positions, so the last Dist can differ from the "Tracked path" line,
    // whose path the caller supplies.
    double path = 0;
    std::optional<blobDict> last;
    for (size_t i = 0; i < entries.size(); ++i) {
        const blobDict& e = entries[i];
        out += "\n" + number(i == 0 ? 0 : e.time, 3) + sep;
        if (!e.found()) {
            // x and y stay empty between their separators, which keeps the path in the fourth
            // column.
            out += sep + sep + number(path, 2);
            continue;
        }
        // last is the latest entry with an object, so a gap is bridged by a straight line: (0, 0)
        // to (30, 40) adds 50 pixels times m.
        if (last) path += std::hypot(e.xm - last->xm, e.ym - last->ym) * m;
        last = e;
        out += number(e.xm * m, 2) + sep + number((frame.height - e.ym) * m, 2) + sep + number(path, 2);
    }
    return out;
}

}  // namespace video
