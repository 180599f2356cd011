#pragma once
// Writing a results file where the user keeps documents and offering it through the share sheet
// (which says where the file is), with the alert that says what went wrong. Shared by the results
// screens.
#include <QString>
#include <filesystem>
#include <optional>
#include <string>

class QWidget;

namespace kit {

// Writes `text` to `name` in `folder` (made when missing), replacing any file of that name, and
// shares it titled "Quorvex Results". Every failure ends in an alert naming the file; answers the
// file shared, if any. The folder outlives the session: the temporary folder is emptied at logout.
std::optional<std::filesystem::path> writeResultsFile(QWidget* screen, const std::string& text, const std::string& name,
                                                      const std::filesystem::path& folder);

// Offers an existing file through the share sheet; "No file to share" when it is gone.
bool shareFile(QWidget* screen, const std::filesystem::path& file);

}  // namespace kit
