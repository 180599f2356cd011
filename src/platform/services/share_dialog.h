#pragma once
// The desktop's share sheet: says where the file is, and offers to save a copy elsewhere (the
// file picker starts in the user's documents folder) or to open it with the default application.
// What goes wrong (no application opens it, the copy cannot be written) is said in the dialog,
// which then stays open.
#include <QDialog>
#include <QUrl>
#include <filesystem>
#include <functional>

class QLabel;
class QPushButton;

namespace services {

// The folder a "Save a Copy" picker starts in: the user's documents folder when it exists, else
// the home folder (never the working directory).
QString saveCopyFolder();

class ShareDialog final : public QDialog {
    Q_OBJECT
public:
    // `openUrl` opens a file with the desktop's default application; false when none took it.
    ShareDialog(std::filesystem::path file, const QString& title, QWidget* parent,
                std::function<bool(const QUrl&)> openUrl);

    QLabel* whereLabel() const { return where_; }
    QLabel* problemLabel() const { return problem_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* openButton() const { return open_; }

    // Copies the file to `target` (a temporary name beside it, then renamed); false, said, on failure.
    bool saveCopy(const std::filesystem::path& target);
    // Opens the file; false, said, when no application took it.
    bool openFile();

private:
    void sayProblem(const QString& text);

    std::filesystem::path file_;
    std::function<bool(const QUrl&)> openUrl_;
    QLabel* where_;
    QLabel* problem_;
    QPushButton* save_;
    QPushButton* open_;
};

}  // namespace services
