/*
 * Shows the saved videos in a table that mirrors videoArray_: row i of the table is entry i of the
 * vector, and opening and deleting both rely on that. A change goes to the vector first, and the
 * whole table is then rebuilt from it. An import passes through stages, namely choosing a file,
 * probing it, asking for its figures, copying it and reading the folder again. Cancelling the
 * choice ends it silently, while a movie that is refused or cannot be copied ends it with an
 * alert.
 */
#include "video/screens/video_list_v.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "kit/widgets/translation_sheet.h"
#include "platform/core/log.h"
#include "platform/settings/platform_settings.h"
#include "platform/store/app_paths.h"
#include "platform/ui/navigator.h"
#include "video/movie_handover.h"
#include "video/movie_view_angle.h"
#include "platform/media/movie_probe.h"
#include "video/movie_checks.h"
#include "video/video_records.h"

namespace video {

namespace {

constexpr int kRowHeight = 40;

// Cancelling the dialog gives an empty name, which becomes "no movie" here. The "All files" filter
// lets the user pick something that is not a movie, so the caller still has to probe what it gets.
std::optional<std::filesystem::path> movieFromDialog(QWidget* parent) {
    const QString start = importStartFolder();
    const QString file = QFileDialog::getOpenFileName(
        parent, QStringLiteral("Import a movie"), start,
        QStringLiteral("Movies (*.mov *.mp4 *.m4v *.mkv *.avi *.webm);;All files (*)"));
    if (file.isEmpty()) return std::nullopt;
    return std::filesystem::path(file.toStdString());
}

}  // namespace

QString importStartFolder() {
    // A folder that is not there would be offered as a file name.
    const QString movies = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    return QFileInfo(movies).isDir() ? movies : QDir::homePath();
}

// The view angle stays at its default of 0 here, which makes the delegated constructor take the
// configured wide camera's.
videoListV::videoListV() : videoListV(Services{store::AppPaths::documentsDir(), movieFromDialog}) {}

videoListV::videoListV(Services services) : services_(std::move(services)) {
    // Calling an empty std::function throws, so a caller that leaves the chooser out gets the file
    // dialog.
    if (!services_.chooseMovie) services_.chooseMovie = movieFromDialog;
    // Written as a negated "greater than" so that NaN is replaced too, along with 0 and negative
    // angles.
    if (!(services_.cameraViewAngle > 0))
        services_.cameraViewAngle = settings::platform()->fieldOfView(settings::CameraRole::wide);
    setWindowTitle(QStringLiteral("Saved videos"));
}

void videoListV::viewDidLoad() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(16, 8, 16, 8);
    importBtn = new QPushButton(QStringLiteral("IMPORT"), this);
    importBtn->setToolTip(QStringLiteral("Copy a movie from this computer into the list"));
    editBtn = new QPushButton(QStringLiteral("EDIT"), this);
    connect(importBtn, &QPushButton::clicked, this, &videoListV::importMovie);
    connect(editBtn, &QPushButton::clicked, this, &videoListV::editList);
    bar->addStretch();
    bar->addWidget(importBtn);
    bar->addWidget(editBtn);
    layout->addLayout(bar);

    pickVideoTable = new QListWidget(this);
    pickVideoTable->setSelectionMode(QAbstractItemView::NoSelection);
    pickVideoTable->setFocusPolicy(Qt::NoFocus);
    pickVideoTable->setFrameShape(QFrame::NoFrame);
    pickVideoTable->setStyleSheet(QStringLiteral("QListWidget::item { border-bottom: 1px solid #e0e0e0; }"));
    // The table has neither selection nor focus, so a row opens by click alone. The row number is
    // looked up at the moment of the click, not stored with the item.
    connect(pickVideoTable, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { selectRow(pickVideoTable->row(item)); });
    layout->addWidget(pickVideoTable, 1);

    emptyLabel = new QLabel(QStringLiteral("No saved videos\n\nSAVE on the analysis screen keeps a recording "
                                           "here; IMPORT brings in a movie from this computer."),
                            this);
    emptyLabel->setAlignment(Qt::AlignCenter);
    emptyLabel->setWordWrap(true);
    emptyLabel->setStyleSheet(QStringLiteral("color: #8e8e93; font-size: 17px;"));
    layout->addWidget(emptyLabel, 1);

    // Has to come last: it fills the table and switches the empty label, so both must exist by
    // now.
    loadList();
}

void videoListV::viewWillAppear() {
    if (navigator() != nullptr) navigator()->setNavigationBarHidden(false);
}

void videoListV::goBack() { popSelf(); }

// Reads the folder again, whereas reloadTable only redraws what videoArray_ already holds.
void videoListV::loadList() {
    videoArray_ = listSavedVideos(services_.documents / kSavedVideoFolder);
    reloadTable();
}

// Clearing the table deletes its items, so no item pointer may be kept across a call.
void videoListV::reloadTable() {
    pickVideoTable->clear();
    for (size_t i = 0; i < videoArray_.size(); ++i) {
        auto* item = new QListWidgetItem(pickVideoTable);
        // An item widget does not give its item a size, so the row height has to be set on the
        // item itself.
        item->setSizeHint(QSize(0, kRowHeight));
        auto* cell = new QWidget;
        auto* row = new QHBoxLayout(cell);
        row->setContentsMargins(16, 0, 12, 0);
        auto* text = new QLabel(QString::fromStdString(savedVideoText(videoArray_[i])), cell);
        QFont font = text->font();
        font.setPixelSize(14);
        text->setFont(font);
        auto* remove = new QPushButton(QStringLiteral("Delete"), cell);
        remove->setObjectName(QStringLiteral("deleteButton"));
        remove->setStyleSheet(QStringLiteral(
            "QPushButton { color: white; background-color: #ff3b30; border: none; padding: 4px 14px; }"));
        // Takes the current mode, so the buttons stay visible when the table is rebuilt after a
        // deletion or an import during editing.
        remove->setVisible(editing_);
        connect(remove, &QPushButton::clicked, this, [this, item] { deleteRow(pickVideoTable->row(item)); });
        row->addWidget(text, 1);
        row->addWidget(remove);
        pickVideoTable->setItemWidget(item, cell);
    }
    // The table and the label share the same place in the layout, and exactly one of them is
    // shown.
    const bool empty = videoArray_.empty();
    pickVideoTable->setVisible(!empty);
    emptyLabel->setVisible(empty);
}

// Reads the text back from the cell's widget rather than from videoArray_. The search takes the
// first label it finds, which works because a cell has just one; the delete button is found by its
// object name instead.
QString videoListV::rowText(int row) const {
    if (row < 0 || row >= pickVideoTable->count()) return {};
    auto* label = pickVideoTable->itemWidget(pickVideoTable->item(row))->findChild<QLabel*>();
    return label != nullptr ? label->text() : QString();
}

bool videoListV::isDeleteButtonShown(int row) const {
    if (row < 0 || row >= pickVideoTable->count()) return false;
    auto* button =
        pickVideoTable->itemWidget(pickVideoTable->item(row))->findChild<QPushButton*>(QStringLiteral("deleteButton"));
    // Asks whether the button would show if the table did. Plain isVisible() would be false
    // whenever the screen itself is not on display.
    return button != nullptr && button->isVisibleTo(pickVideoTable);
}

// Switches the buttons in the existing cells, without a rebuild. It finds them by the object name
// set in reloadTable, so the two names must match.
void videoListV::editList() {
    editing_ = !editing_;
    editBtn->setText(editing_ ? QStringLiteral("DONE") : QStringLiteral("EDIT"));
    for (int i = 0; i < pickVideoTable->count(); ++i)
        if (auto* b = pickVideoTable->itemWidget(pickVideoTable->item(i))->findChild<QPushButton*>(
                QStringLiteral("deleteButton")))
            b->setVisible(editing_);
}

// Clicks on a row are ignored while editing, so a click that lands beside a delete button does not
// open the video.
void videoListV::selectRow(int row) {
    if (editing_ || row < 0 || row >= static_cast<int>(videoArray_.size())) return;
    performTransition("analyzeVideo", MovieHandover{videoArray_[size_t(row)].url});
}

// The range check also covers -1, which QListWidget::row returns for an item that is not in the
// list.
void videoListV::deleteRow(int row) {
    if (row < 0 || row >= static_cast<int>(videoArray_.size())) return;
    // The video is deleted while its entry still exists; after the erase the same index would mean
    // the next video, or none.
    deleteSavedVideo(videoArray_[size_t(row)]);
    videoArray_.erase(videoArray_.begin() + row);
    reloadTable();
}

// Covers the import up to the question for the figures. The answer arrives in a callback that
// continues in importWith and carries its own copy of the path, so it does not depend on this
// function's locals.
void videoListV::importMovie() {
    const auto source = services_.chooseMovie(this);
    if (!source) return;
    // A movie that cannot be measured is refused before anything is asked about it.
    std::string why;
    // The reason comes from one of two places: the reader sets it when the movie cannot be read,
    // and measurableProblem gives it when the movie can. An empty reason lets the import go on,
    // and the later use of the probe counts on a failed read having set one.
    const auto probe = media::MovieProbe::read(source->string(), &why);
    if (probe) why = measurableProblem(*probe);
    if (!why.empty()) {
        importFailed("\"" + source->filename().string() + "\" cannot be measured: " + why);
        return;
    }
    // The movie is measured with the view angle of the camera that made it and the rate it filmed
    // at: asked for now.
    MovieFiguresDialog::ask(
        this, importViewAngleQuestion(readMovieViewAngle(*source), services_.cameraViewAngle),
        captureRateQuestion(readMovieCaptureRate(*source), probe->captureRate, probe->frameRate),
        [this, source = *source](const MovieFigures& figures) { importWith(source, figures); });
}

void videoListV::importFailed(const std::string& why) {
    QString sentence = QString::fromStdString(why);
    // Indexing an empty string is out of range, hence the check. A reason that begins with a
    // quoted file name keeps its first character, since a quotation mark has no upper case.
    if (!sentence.isEmpty()) sentence[0] = sentence[0].toUpper();
    kit::showTranslatableAlert(this, QStringLiteral("Import failed"), sentence, false);
}

void videoListV::importWith(const std::filesystem::path& source, const MovieFigures& figures) {
    std::string error;
    // The namespace is spelled out because the member importMovie hides the free function of the
    // same name.
    const auto copy = video::importMovie(source, services_.documents, figures.viewAngle, &error, figures.captureRate);
    if (!copy) {
        importFailed(error);
        return;
    }
    // Listed by the name the user knows it by; without it, by its date alone.
    if (!keepImportedName(*copy, source.filename().string(), &error)) qlog::line("import name: " + error);
    // Reading the folder again, rather than appending the copy, puts the new video at its place in
    // the list's order. This also happens when the name could not be kept, because the movie
    // itself has been copied by then.
    loadList();
}

}  // namespace video
