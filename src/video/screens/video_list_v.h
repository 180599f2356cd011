#pragma once
// The saved videos, newest first: a tap opens one in the analysis screen, EDIT / DONE switches the
// rows' delete buttons on and off, and IMPORT copies a movie from elsewhere into the list.
#include <QPointer>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "platform/ui/screen.h"
#include "video/saved_videos.h"
#include "video/screens/movie_figures_dialog.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace video {

// Where IMPORT's file dialog opens: the user's movies folder, or without one the home folder.
QString importStartFolder();

class videoListV final : public ui::Screen {
    Q_OBJECT
public:
    struct Services {
        std::filesystem::path documents;  // the saved-video folder is inside
        // Asks the user for a movie to import; none when cancelled. The default is a file dialog.
        std::function<std::optional<std::filesystem::path>(QWidget* parent)> chooseMovie;
        // Degrees: what the view-angle question of an import is filled in with. 0: the
        // configured camera's.
        double cameraViewAngle = 0;
    };

    videoListV();
    explicit videoListV(Services services);

    // Outlets.
    QPointer<QListWidget> pickVideoTable;
    QPointer<QPushButton> editBtn, importBtn;
    QPointer<QLabel> emptyLabel;

    const std::vector<SavedVideo>& videoArray() const { return videoArray_; }
    bool isEditing() const { return editing_; }

    void goBack();
    void backAction() override { goBack(); }
    void editList();                       // EDIT / DONE
    void selectRow(int row);               // opens the analysis of that video
    void deleteRow(int row);               // in delete mode
    void importMovie();                    // IMPORT: the movie, then its view angle and filming rate
    QString rowText(int row) const;
    bool isDeleteButtonShown(int row) const;

protected:
    void viewDidLoad() override;
    void viewWillAppear() override;

private:
    void loadList();
    void reloadTable();
    void importWith(const std::filesystem::path& source, const MovieFigures& figures);
    void importFailed(const std::string& why);

    Services services_;
    std::vector<SavedVideo> videoArray_;
    bool editing_ = false;
};

}  // namespace video
