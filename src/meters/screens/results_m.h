#pragma once
// The older Duroz I results screen: the same result text, graph and log as ResultsSpeedM, an
// export named by today's date in the temporary folder, and the log mailed as it is stored.
#include <filesystem>
#include <optional>

#include "meters/screens/speed_log_results.h"

namespace meters {

class resultsM final : public SpeedLogResults {
    Q_OBJECT
public:
    resultsM();
    // Writes "Quorvex_<date>" in the chosen format to the temporary folder and shares it; a file
    // that cannot be written is said in an alert.
    void shareResults() override;
    // Mails the stored log lines as an attachment "Quorvex.txt".
    void sendEmail() override;
    // The folder the export is written to; the program's temporary folder unless set.
    void setTemporaryDir(std::filesystem::path dir) { temporaryDir_ = std::move(dir); }

protected:
    void viewDidLoad() override;
    std::optional<std::vector<std::string>> logLines() const override;

private:
    std::optional<std::filesystem::path> writeFile(const std::string& name, const std::string& text);
    std::optional<std::filesystem::path> temporaryDir_;
};

}  // namespace meters
