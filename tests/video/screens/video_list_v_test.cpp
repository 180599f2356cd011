#include <QDoubleSpinBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStandardPaths>
#include <QDir>
#include <chrono>
#include <fstream>

#include "platform/media/movie_probe.h"
#include "platform/media/movie_writer.h"
#include "platform/text/locale.h"
#include "video/saved_videos.h"
#include "video/movie_view_angle.h"
#include "video/screens/video_list_v.h"
#include "video/screens/movie_figures_dialog.h"
#include "video/video_records.h"
#include "support/qt_events.h"
#include "support/test_env.h"
#include "video_screen_fixture.h"

namespace video {
namespace {

namespace fs = std::filesystem;

// A short movie made at `seconds` since 1970.
void writeMovie(const fs::path& path, double seconds) {
    media::MovieWriter::Options options;
    options.codec = media::MovieWriter::Codec::mjpeg;
    options.creationTime = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(seconds)));
    std::string error;
    auto writer = media::MovieWriter::create(path.string(), options, &error);
    ASSERT_TRUE(writer) << error;
    for (int i = 0; i < 3; ++i) {
        auto frame = image::Frame::nv12(1280, 720, std::vector<uint8_t>(1280 * 720, uint8_t(60 + 40 * i)), 1280,
                                        std::vector<uint8_t>(1280 * 360, 128), 1280, i / 30.0);
        ASSERT_TRUE(writer->append(*frame, &error)) << error;
    }
    ASSERT_TRUE(writer->finish(&error)) << error;
}

// Zeroes the creation and change times of the movie's header boxes: a movie that does not say
// when it was taken, as many a desktop movie.
void stripCreationTimes(const fs::path& path) {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    for (const char* box : {"mvhd", "tkhd", "mdhd"})
        for (size_t at = bytes.find(box); at != std::string::npos; at = bytes.find(box, at + 4)) {
            const size_t times = at + 8, length = bytes[at + 4] == 1 ? 16 : 8;  // after version and flags
            file.seekp(std::streamoff(times));
            file.write(std::string(length, '\0').data(), std::streamsize(length));
        }
}

// 2026-12-17 in UTC.
constexpr double kDay = 1797465600;

class VideoListVTest : public videotest::VideoScreenTest {
protected:
    VideoListVTest() {
        text::setCurrentTimeZone("UTC");
        folder = dir / "documents" / kSavedVideoFolder;
        fs::create_directories(folder);
    }
    ~VideoListVTest() override { text::setCurrentTimeZone(""); }
    videoListV* open() {
        return push(new videoListV({dir / "documents", [this](QWidget*) { return chosen; }, 64}));
    }
    // IMPORT, and the view-angle question it asks answered with `degrees` (none: cancelled).
    static void importAnswering(videoListV* list, std::optional<double> degrees = 64) {
        list->importMovie();
        settle();
        auto* question = list->findChild<MovieFiguresDialog*>();
        if (question == nullptr) return;
        if (degrees) {
            question->angleField()->setValue(*degrees);
            question->accept();
        } else {
            question->reject();
        }
        settle();
        testenv::deleteLaterNow();
    }
    fs::path folder;
    std::optional<fs::path> chosen;
};

TEST_F(VideoListVTest, NewestFirstAndOnlyMovies) {
    writeMovie(folder / "video01.mov", kDay + 9 * 3600 + 40 * 60);   // 09:40
    writeMovie(folder / "video02.mov", kDay + 10 * 3600 + 15 * 60);  // 10:15
    std::ofstream(folder / "video03.mov").close();                   // no bytes
    std::ofstream(folder / "notes.txt") << "not a movie";
    videoListV* list = open();
    ASSERT_EQ(list->videoArray().size(), 2u);
    EXPECT_EQ(list->videoArray()[0].url.filename(), "video02.mov");
    EXPECT_EQ(list->videoArray()[1].url.filename(), "video01.mov");
    EXPECT_TRUE(list->rowText(0).startsWith("Dec 17, 2026, 10:15:00")) << list->rowText(0).toStdString();
    EXPECT_TRUE(list->rowText(0).endsWith(" MB)"));
    grab("video_list_v.png");

    list->selectRow(1);
    settle();
    auto* analysis = top<videotest::StandInAnalysis>();
    ASSERT_NE(analysis, nullptr);
    EXPECT_EQ(analysis->handover.videourl, folder / "video01.mov");
}

TEST_F(VideoListVTest, SizeInMegabytesWithOneDecimal) {
    SavedVideo video;
    video.url = "x.mov";
    video.size = 12345678 / 1000000.0f;
    video.fileDate = kDay;
    const std::string text = savedVideoText(video);
    EXPECT_EQ(text.substr(text.size() - 9), "(12.3 MB)") << text;
}

TEST_F(VideoListVTest, EditingDeletesAndIsNotKeptAcrossVisits) {
    writeMovie(folder / "video01.mov", kDay);
    videoListV* list = open();
    ASSERT_EQ(list->pickVideoTable->count(), 1);
    EXPECT_FALSE(list->isDeleteButtonShown(0));
    list->editList();
    EXPECT_EQ(list->editBtn->text(), "DONE");
    EXPECT_TRUE(list->isDeleteButtonShown(0));
    grab("video_list_v_editing.png");
    list->selectRow(0);  // a tap while editing opens nothing
    settle();
    EXPECT_EQ(top<videoListV>(), list);
    list->goBack();
    settle();

    videoListV* again = open();
    EXPECT_FALSE(again->isEditing());
    EXPECT_EQ(again->editBtn->text(), "EDIT");
    again->editList();
    EXPECT_TRUE(again->isEditing());
    again->deleteRow(0);
    EXPECT_EQ(again->pickVideoTable->count(), 0);
    EXPECT_TRUE(again->emptyLabel->isVisibleTo(again));
    EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(VideoListVTest, ImportCopiesTheMovieIntoTheList) {
    writeMovie(folder / "video01.mov", kDay);
    const fs::path outside = dir / "holiday.mov";
    writeMovie(outside, kDay + 3600);
    chosen = outside;
    videoListV* list = open();
    importAnswering(list);
    ASSERT_EQ(list->videoArray().size(), 2u);
    EXPECT_EQ(list->videoArray()[0].url, folder / "video02.mov");
    EXPECT_TRUE(fs::exists(outside)) << "copied, not moved";
    EXPECT_EQ(fs::file_size(outside), fs::file_size(folder / "video02.mov"));
    EXPECT_TRUE(alerts.presented().empty());

    // What is no movie is refused with a reason, and nothing is added.
    std::ofstream(dir / "notes.mov") << "not a movie";
    chosen = dir / "notes.mov";
    const auto files = std::distance(fs::directory_iterator(folder), fs::directory_iterator());
    importAnswering(list);
    ASSERT_EQ(alerts.presented().size(), 1u);
    EXPECT_EQ(alerts.presented().front().alert.title, "Import failed");
    EXPECT_EQ(list->videoArray().size(), 2u);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), files);

    // Cancelling the dialog does nothing.
    chosen.reset();
    importAnswering(list);
    EXPECT_EQ(alerts.presented().size(), 1u);
}

// An import asks for the movie's view angle, filled in with the configured camera's and saying so;
// the copy keeps the answer, a cancelled question imports nothing, and a deleted movie takes its
// angle along.
TEST_F(VideoListVTest, ImportAsksForTheMoviesViewAngleAndKeepsIt) {
    const fs::path outside = dir / "race.mov";
    writeMovie(outside, kDay);
    chosen = outside;
    videoListV* list = open();

    list->importMovie();
    settle();
    auto* question = list->findChild<MovieFiguresDialog*>();
    ASSERT_NE(question, nullptr);
    EXPECT_DOUBLE_EQ(question->angleField()->value(), 64);
    const std::string words = question->messageLabel()->text().toStdString();
    EXPECT_NE(words.find("64.0\u00b0, the view angle set for this computer's camera"), std::string::npos) << words;
    if (const char* out = std::getenv("SCREENSHOT_DIR"); out != nullptr && *out != '\0')
        question->grab().save(QString::fromStdString((fs::path(out) / "video_list_v_import_angle.png").string()));
    question->reject();
    settle();
    testenv::deleteLaterNow();
    EXPECT_TRUE(list->videoArray().empty()) << "cancelled: nothing imported";

    importAnswering(list, 70.5);
    ASSERT_EQ(list->videoArray().size(), 1u);  // the record beside it is not listed
    const fs::path copy = list->videoArray()[0].url;
    EXPECT_EQ(readMovieViewAngle(copy), 70.5);
    EXPECT_FALSE(readMovieViewAngle(outside)) << "the source is left as it was";

    // A movie that keeps its angle offers it.
    chosen = copy;
    list->importMovie();
    settle();
    question = list->findChild<MovieFiguresDialog*>();
    ASSERT_NE(question, nullptr);
    EXPECT_DOUBLE_EQ(question->angleField()->value(), 70.5);
    question->reject();
    settle();
    testenv::deleteLaterNow();

    list->editList();
    list->deleteRow(0);
    EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(VideoListVTest, ImportedMovieWithoutADateIsListedByItsFileTime) {
    const fs::path outside = dir / "screen recording.mov";
    writeMovie(outside, kDay);
    stripCreationTimes(outside);
    ASSERT_FALSE(media::MovieProbe::read(outside.string())->creationTime);
    const auto written = std::chrono::system_clock::time_point(std::chrono::seconds(int64_t(kDay) + 7200));
    fs::last_write_time(outside, std::chrono::file_clock::from_sys(written));
    const auto before = fs::file_size(outside);
    chosen = outside;
    videoListV* list = open();
    importAnswering(list);
    EXPECT_TRUE(alerts.presented().empty());
    ASSERT_EQ(list->videoArray().size(), 1u);
    EXPECT_DOUBLE_EQ(list->videoArray()[0].fileDate, kDay + 7200);
    EXPECT_EQ(fs::file_size(outside), before);
    // The packets are the source's: the copy plays the same frames at the same times.
    const auto copy = media::MovieProbe::read(list->videoArray()[0].url.string());
    ASSERT_TRUE(copy);
    EXPECT_NEAR(copy->duration, media::MovieProbe::read(outside.string())->duration, 1e-6);
}

// A row tells the videos apart: the name an imported movie had, when it was taken, how long and
// at what frame rate; a recording starts with its date.
TEST_F(VideoListVTest, EachRowNamesTheVideoWithItsLengthAndFrameRate) {
    writeMovie(folder / "video01.mov", kDay + 9 * 3600);  // a recording, saved
    const fs::path outside = dir / "holiday.mov";
    writeMovie(outside, kDay + 10 * 3600);
    chosen = outside;
    videoListV* list = open();
    importAnswering(list);
    ASSERT_EQ(list->videoArray().size(), 2u);
    const std::string imported = list->rowText(0).toStdString(), recording = list->rowText(1).toStdString();
    EXPECT_EQ(imported.rfind("holiday.mov \u00b7 Dec 17, 2026, 10:00:00", 0), 0u) << imported;
    EXPECT_EQ(recording.rfind("Dec 17, 2026, 9:00:00", 0), 0u) << recording;
    for (const std::string& row : {imported, recording}) {
        EXPECT_NE(row.find(" \u00b7 0.1 s at 30 fps ("), std::string::npos) << row;
        EXPECT_EQ(row.find(".mov \u00b7 Dec 17, 2026, 9"), std::string::npos) << "no file number: " << row;
    }
    grab("video_list_v_names.png");
    // Opened again, the list still knows the name.
    list->goBack();
    settle();
    EXPECT_EQ(open()->rowText(0).toStdString(), imported);
}

// The dialog opens in the movies folder when there is one; a folder that is not there would be
// offered as the file's name.
TEST_F(VideoListVTest, ImportStartsInTheMoviesFolderOrAtHome) {
    const QString movies = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    ASSERT_TRUE(movies.startsWith(QString::fromStdString(testenv::root().string()))) << "only the sandbox's";
    fs::remove_all(movies.toStdString());
    EXPECT_EQ(importStartFolder(), QDir::homePath());
    fs::create_directories(movies.toStdString());
    EXPECT_EQ(importStartFolder(), movies);
}

TEST_F(VideoListVTest, MissingFolderGivesAnEmptyList) {
    fs::remove_all(folder);
    videoListV* list = open();
    EXPECT_TRUE(list->videoArray().empty());
    EXPECT_TRUE(list->emptyLabel->isVisibleTo(list));
    // An empty list says how videos come into it.
    EXPECT_TRUE(list->emptyLabel->text().contains("IMPORT brings in a movie")) << list->emptyLabel->text().toStdString();
    grab("video_list_v_empty.png");
}

}  // namespace
}  // namespace video
