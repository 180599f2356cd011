#pragma once
// The Duroz I results screen of the "showResultsM" transition: the result text, the graph, the
// speed log, and the log exported in the chosen format where the user keeps documents.
#include "meters/screens/speed_log_results.h"

namespace meters {

class ResultsSpeedM final : public SpeedLogResults {
    Q_OBJECT
public:
    ResultsSpeedM();
    // Writes the log as "Quorvex_results" in the chosen format and shares it; "No saved log"
    // without a log of texts.
    void shareResults() override;

protected:
    std::optional<std::vector<std::string>> logLines() const override;
};

}  // namespace meters
