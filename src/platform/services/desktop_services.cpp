#include "platform/services/desktop_services.h"

#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QUrl>
#include <QVBoxLayout>

#include "platform/core/log.h"

namespace services {
namespace {

bool copyFileAtomically(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::error_code ec;
    const auto temp = to.parent_path() / ("." + to.filename().string() + ".part");
    std::filesystem::copy_file(from, temp, std::filesystem::copy_options::overwrite_existing, ec);
    if (!ec) std::filesystem::rename(temp, to, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        qlog::line("share: could not copy " + from.filename().string() + " to " + to.string());
        return false;
    }
    return true;
}

}  // namespace

void DesktopShareSheet::share(const std::filesystem::path& file, const QString& title, QWidget* parent) {
    auto* dialog = new QDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(new QLabel(QString::fromStdString(file.filename().string()), dialog));
    auto* buttons = new QDialogButtonBox(dialog);
    auto* save = buttons->addButton(QObject::tr("Save a Copy…"), QDialogButtonBox::AcceptRole);
    auto* open = buttons->addButton(QObject::tr("Open"), QDialogButtonBox::ActionRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    QObject::connect(open, &QPushButton::clicked, dialog, [dialog, file] {
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file.string()))))
            qlog::line("share: no application opened " + file.filename().string());
        dialog->accept();
    });
    QObject::connect(save, &QPushButton::clicked, dialog, [dialog, file] {
        auto* picker = new QFileDialog(dialog, QObject::tr("Save a Copy"),
                                       QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + "/" +
                                           QString::fromStdString(file.filename().string()));
        picker->setAcceptMode(QFileDialog::AcceptSave);
        picker->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(picker, &QFileDialog::fileSelected, dialog, [dialog, file](const QString& target) {
            copyFileAtomically(file, target.toStdString());
            dialog->accept();
        });
        picker->open();
    });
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

bool XdgMailComposer::canSendMail() const { return !QStandardPaths::findExecutable("xdg-email").isEmpty(); }

bool XdgMailComposer::compose(const MailDraft& draft) {
    if (!canSendMail()) return false;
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
    if (!ok) qlog::line("mail: xdg-email could not be started");
    return ok;
}

}  // namespace services
