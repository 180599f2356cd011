/*
 * Builds a dialog around a file that is already saved and carries out its two actions, copying and
 * opening. The buttons go through saveCopy() and openFile(), whose result decides whether the
 * dialog is accepted. A failure is logged, shown by sayProblem() and leaves the dialog open for
 * another try.
 */
#include "platform/services/share_dialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "platform/core/log.h"

namespace services {
namespace {

// The temporary file lies in the target's own folder, so the rename stays on one file system and
// replaces the target in one step: out/car.jpg is first written as out/.car.jpg.part. A copy that
// breaks off leaves an existing target as it was.
bool copyFileAtomically(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::error_code ec;
    const auto temp = to.parent_path() / ("." + to.filename().string() + ".part");
    std::filesystem::copy_file(from, temp, std::filesystem::copy_options::overwrite_existing, ec);
    // Skipped after a failed copy, so the single test below covers both steps.
    if (!ec) std::filesystem::rename(temp, to, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        qlog::line("share: could not copy " + from.filename().string() + " to " + to.string());
        return false;
    }
    return true;
}

QString native(const std::filesystem::path& path) { return QDir::toNativeSeparators(QString::fromStdString(path.string())); }

}  // namespace

QString saveCopyFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Qt may name a documents folder that was not created yet, hence the separate test that it
    // exists.
    if (!documents.isEmpty() && QDir(documents).exists()) return documents;
    return QDir::homePath();
}

ShareDialog::ShareDialog(std::filesystem::path file, const QString& title, QWidget* parent,
                         std::function<bool(const QUrl&)> openUrl)
    : QDialog(parent), file_(std::move(file)), openUrl_(std::move(openUrl)) {
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(title, this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);
    where_ = new QLabel(tr("The file is saved at:\n%1").arg(native(file_)), this);
    where_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    where_->setWordWrap(true);
    layout->addWidget(where_);
    layout->addWidget(new QLabel(tr("Save a copy where you want to keep it, or open it."), this));
    problem_ = new QLabel(this);
    problem_->setWordWrap(true);
    problem_->setStyleSheet(QStringLiteral("color: #c0392b;"));
    // Hidden until sayProblem() has something to show, so the layout keeps no gap for it.
    problem_->hide();
    layout->addWidget(problem_);

    auto* buttons = new QDialogButtonBox(this);
    // The role alone does not close the dialog: the box's accepted signal is not connected, and
    // accept() runs only after a copy succeeded.
    save_ = buttons->addButton(tr("Save a Copy…"), QDialogButtonBox::AcceptRole);
    open_ = buttons->addButton(tr("Open"), QDialogButtonBox::ActionRole);
    buttons->addButton(QDialogButtonBox::Close);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(open_, &QPushButton::clicked, this, [this] {
        if (openFile()) accept();
    });
    connect(save_, &QPushButton::clicked, this, [this] {
        auto* picker = new QFileDialog(this, tr("Save a Copy"),
                                       QDir(saveCopyFolder()).filePath(QString::fromStdString(file_.filename().string())));
        picker->setAcceptMode(QFileDialog::AcceptSave);
        // Each click makes a new picker; without this the closed ones would stay until the dialog
        // itself is destroyed.
        picker->setAttribute(Qt::WA_DeleteOnClose);
        // Sent when a file was chosen; cancelling the picker leaves the dialog unchanged.
        connect(picker, &QFileDialog::fileSelected, this, [this](const QString& target) {
            if (saveCopy(target.toStdString())) accept();
        });
        // Returns at once, so the picker must live on the heap and its answer comes through the
        // signal above.
        picker->open();
    });
    save_->setDefault(true);
}

bool ShareDialog::saveCopy(const std::filesystem::path& target) {
    if (copyFileAtomically(file_, target)) return true;
    sayProblem(tr("The copy could not be written to %1.").arg(native(target)));
    return false;
}

bool ShareDialog::openFile() {
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(file_.string()));
    // An empty openUrl_ counts as no application having taken the file.
    if (openUrl_ && openUrl_(url)) return true;
    qlog::line("share: no application opened " + file_.filename().string());
    sayProblem(tr("No application on this computer opens %1. Save a copy instead, or open the file above yourself.")
                   .arg(QString::fromStdString(file_.filename().string())));
    return false;
}

void ShareDialog::sayProblem(const QString& text) {
    problem_->setText(text);
    problem_->show();
}

}  // namespace services
