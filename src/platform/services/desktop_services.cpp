#include "platform/services/desktop_services.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include "platform/core/error_out.h"
#include "platform/core/log.h"
#include "platform/services/share_dialog.h"

namespace services {

void DesktopShareSheet::share(const std::filesystem::path& file, const QString& title, QWidget* parent) {
    auto* dialog = new ShareDialog(file, title, parent, [](const QUrl& url) { return QDesktopServices::openUrl(url); });
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

bool DesktopUrlOpener::open(const std::string& url) {
    const QUrl u(QString::fromStdString(url), QUrl::StrictMode);
    if (!u.isValid()) {
        qlog::line("open: not a valid link");
        return false;
    }
    const bool ok = QDesktopServices::openUrl(u);
    if (!ok) qlog::line("open: no application took the " + u.scheme().toStdString() + " link to " + u.host().toStdString());
    return ok;
}

bool XdgMailComposer::canSendMail(std::string* error) const {
    if (QStandardPaths::findExecutable("xdg-email").isEmpty()) {
        core::setError(error, "xdg-email is not installed (it comes with xdg-utils)");
        return false;
    }
    // xdg-email starts at once and says only later, in its exit status, that no program takes the
    // mail: without a mail program for mailto links the mail cannot be sent, and that is said now.
    // Where xdg-mime cannot be asked, xdg-email is left to try.
    if (QStandardPaths::findExecutable("xdg-mime").isEmpty()) return true;
    QProcess query;
    query.start("xdg-mime", {"query", "default", "x-scheme-handler/mailto"});
    if (!query.waitForFinished(5000)) {
        query.kill();
        query.waitForFinished();
        return true;
    }
    const bool handled = !query.readAllStandardOutput().trimmed().isEmpty();
    if (!handled) {
        qlog::line("mail: no mail program takes mailto links");
        core::setError(error, "no mail program takes mailto links");
    }
    return handled;
}

bool XdgMailComposer::compose(const MailDraft& draft, std::string* error) {
    if (!canSendMail(error)) return false;
    // Every value follows its option, so none can be read as an option itself; empty ones are left
    // out because xdg-email refuses them.
    QStringList args{"--utf8"};
    auto add = [&args](const char* option, const std::string& value) {
        if (!value.empty()) args << option << QString::fromStdString(value);
    };
    for (const auto& to : draft.to) add("--to", to);
    add("--subject", draft.subject);
    add("--body", draft.body);
    if (!draft.attachment.empty()) add("--attach", draft.attachment.string());
    const bool ok = QProcess::startDetached("xdg-email", args);
    if (!ok) {
        qlog::line("mail: xdg-email could not be started");
        core::setError(error, "xdg-email could not be started");
    }
    return ok;
}

}  // namespace services
