#pragma once
// Writing a results file into the private temporary folder and offering it through the share
// sheet, with the alert that says what went wrong. Shared by the results screens.
#include <QString>
#include <filesystem>
#include <optional>
#include <string>

class QWidget;

namespace kit {

// Writes `text` to `name` in the temporary folder, replacing any file of that name, and shares it
// titled "Quorvex Results". Every failure ends in an alert; answers the file shared, if any.
// `temporaryDir` is the program's private temporary folder; none (or a folder that is gone) ends
// in "No temp directory".
std::optional<std::filesystem::path> writeResultsFile(QWidget* screen, const std::string& text, const std::string& name,
                                                      std::optional<std::filesystem::path> temporaryDir);

// Offers an existing file through the share sheet; "No file to share" when it is gone.
bool shareFile(QWidget* screen, const std::filesystem::path& file);

}  // namespace kit
