/*
 * Saves results text and hands the file to the share sheet. writeResultsFile checks the input,
 * makes the folder, writes and shares, stopping at the first step that fails; shareFile also works
 * alone for a file that exists already.
 */
#include "kit/widgets/results_export.h"

#include <QUrl>
#include <system_error>

#include "kit/widgets/controller_kit.h"
#include "kit/widgets/program_services.h"
#include "platform/core/log.h"
#include "platform/services/desktop_services.h"
#include "platform/store/atomic_file.h"

namespace kit {

std::optional<std::filesystem::path> writeResultsFile(QWidget* screen, const std::string& text, const std::string& name,
                                                      const std::filesystem::path& folder) {
    // The name is the program's own ("Quorvex_results" and an extension from a fixed table), so
    // the file always lands in the folder itself.
    const std::filesystem::path file = folder / name;
    const QString url = QUrl::fromLocalFile(QString::fromStdString(file.string())).toString();
    qlog::line("results export: " + url.toStdString());
    if (text.empty() || name.empty()) {
        popAlert(screen, QStringLiteral("Nothing to Export"), QStringLiteral("There is no saved speed log."));
        return std::nullopt;
    }
    // Shows the alert and gives back the empty result, so each failing step can leave with a
    // single return.
    auto cannotWrite = [&](const std::string& why) {
        popAlert(screen, QStringLiteral("Could not create the file"), QString::fromStdString(why) + QStringLiteral(" url: ") + url);
        return std::nullopt;
    };
    std::error_code ec;
    // With an error code the call reports a failure instead of throwing, and a folder that already
    // exists is no error.
    std::filesystem::create_directories(folder, ec);
    if (ec) return cannotWrite("cannot make the folder " + folder.string() + ": " + ec.message());
    // Mode 0600 lets only the file's owner read and write it.
    if (store::WriteResult written = store::writeFileAtomically(file, text, 0600); !written)
        return cannotWrite(written.error);
    // shareFile has shown its own alert by then, so none is added here.
    if (!shareFile(screen, file)) return std::nullopt;
    return file;
}

bool shareFile(QWidget* screen, const std::filesystem::path& file) {
    std::error_code ec;
    // A check that itself fails also answers false, and the file is then treated as missing.
    if (!std::filesystem::exists(file, ec)) {
        popAlert(screen, QStringLiteral("No file to share"), std::nullopt);
        return false;
    }
    shareSheet().share(file, QStringLiteral("Quorvex Results"), screen);
    return true;
}

}  // namespace kit
