/*
 * Shows the stored speed log and exports it to the folder from exportFolder(), reading the log
 * anew for each export.
 */
#include "meters/screens/results_speed_m.h"

#include "kit/widgets/controller_kit.h"
#include "kit/widgets/program_services.h"
#include "kit/widgets/results_export.h"
#include "meters/speed_log.h"
#include "meters/speed_log_export.h"
#include "platform/store/user_defaults.h"

namespace meters {

ResultsSpeedM::ResultsSpeedM() : SpeedLogResults(false, QStringLiteral("Delete")) {}

std::optional<std::vector<std::string>> ResultsSpeedM::logLines() const {
    // A log that cannot be loaded becomes an empty list here, not a missing one.
    return loadSpeedLog(kit::programDefaults()).value_or(std::vector<std::string>{});
}

void ResultsSpeedM::shareResults() {
    // Loaded directly, because logLines() would hide the difference between no log and an empty
    // one; an empty log is still exported.
    const auto lines = loadSpeedLog(kit::programDefaults());
    if (!lines) {
        kit::popAlert(this, QStringLiteral("No saved log"), QString());
        return;
    }
    const kit::CsvFormat format = exportFormat();
    kit::writeResultsFile(this, speedLogCsv(*lines, format, LogExporter::resultsSpeedM),
                          resultsSpeedMExportName(format.extension), exportFolder());
}

}  // namespace meters
