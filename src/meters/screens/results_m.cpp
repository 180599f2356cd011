/*
 * Exports and mails the stored speed log through a file in a temporary folder. shareResults turns
 * the lines into CSV in the chosen format, sendEmail joins them as they are; both pass their text
 * to writeFile, which tells the user about a failure itself and returns nothing, so its callers
 * just stop.
 */
#include "meters/screens/results_m.h"

#include <QPlainTextEdit>
#include <system_error>

#include "kit/widgets/controller_kit.h"
#include "kit/widgets/program_services.h"
#include "kit/widgets/results_export.h"
#include "meters/speed_log.h"
#include "meters/speed_log_export.h"
#include "platform/services/desktop_services.h"
#include "platform/store/app_paths.h"
#include "platform/store/atomic_file.h"
#include "platform/store/user_defaults.h"

namespace meters {

namespace {

void cannotSendMail(QWidget* screen, const std::string& why) {
    kit::popAlert(screen, QString::fromUtf8(kCannotSendMailTitle), QString::fromStdString(cannotSendMailText(why)));
}

}  // namespace

resultsM::resultsM() : SpeedLogResults(true, QStringLiteral("OK")) {}

void resultsM::viewDidLoad() {
    // The base class makes logView, so it has to run before the font is changed.
    SpeedLogResults::viewDidLoad();
    QFont font = logView->font();
    // 12 pixels, or 18 when ipad_ is 1.
    font.setPixelSize(12 + 6 * ipad_);
    logView->setFont(font);
}

std::optional<std::vector<std::string>> resultsM::logLines() const {
    // A log with anything but texts leaves the view as it is.
    return loadSpeedLog(kit::programDefaults());
}

std::optional<std::filesystem::path> resultsM::writeFile(const std::string& name, const std::string& text) {
    // A folder set through setTemporaryDir wins over the program's own.
    const auto dir = temporaryDir_ ? temporaryDir_ : store::AppPaths::temporaryDir();
    if (!dir) {
        kit::popAlert(this, QStringLiteral("No temp directory"), std::nullopt);
        return std::nullopt;
    }
    const std::filesystem::path file = *dir / name;
    // 0600 lets only the file's owner read and write it, since the log lies in a temporary folder.
    if (const store::WriteResult written = store::writeFileAtomically(file, text, 0600); !written) {
        kit::popAlert(this, QStringLiteral("Could not create the file"), QString::fromStdString(written.error));
        return std::nullopt;
    }
    return file;
}

void resultsM::shareResults() {
    const kit::CsvFormat format = exportFormat();
    // A log that cannot be loaded is exported as an empty one, without an alert.
    const std::string text = speedLogCsv(logLines().value_or(std::vector<std::string>{}), format, LogExporter::resultsM);
    if (const auto file = writeFile(resultsMExportName(kit::wallClockNow(), format.extension), text))
        kit::shareFile(this, *file);
}

void resultsM::sendEmail() {
    services::MailComposer& mail = kit::mailComposer();
    std::string whyNot;
    // Asked before the file is written, so no attachment is left behind when mail cannot be sent.
    if (!mail.canSendMail(&whyNot)) {
        cannotSendMail(this, whyNot);
        return;
    }
    std::string text;
    for (const std::string& line : logLines().value_or(std::vector<std::string>{})) text += line + "\n";
    const auto file = writeFile("Quorvex.txt", text);
    if (!file) return;
    services::MailDraft draft;
    draft.subject = kMailSubject;
    draft.body = kResultsMMailBody;
    draft.attachment = *file;
    if (!mail.compose(draft, &whyNot)) cannotSendMail(this, whyNot);
}

}  // namespace meters
