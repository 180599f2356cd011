#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QWheelEvent>
#include <condition_variable>
#include <fstream>
#include <mutex>

#include "../clip_cache.h"
#include "kit/widgets/qt_wait.h"
#include "kit/dist_dict.h"
#include "kit/view_angle.h"
#include "platform/media/movie_fixtures.h"
#include "platform/settings/platform_settings.h"
#include "support/qt_events.h"
#include "video/movie_view_angle.h"
#include "video/screens/analyze_speed_v.h"
#include "video/screens/setup_speed_v.h"
#include "video/screens/video_list_v.h"
#include "video/screens/movie_figures_dialog.h"
#include "video/screens/movie_view.h"
#include "video/screens/results_v.h"
#include "video/setup_speed_v_form.h"
#include "video/video_records.h"
#include "video_screen_fixture.h"

namespace video {
namespace {

using kittest::processUntil;
namespace fs = std::filesystem;

constexpr int kRunLimitMs = 240000;  // a bound for a stuck run (inside CTest's 300 s), never reached when it works

// A disc crossing at 960 px/s, recorded at 240 frames per second.
videotest::SpeedClip crossing() {
    videotest::SpeedClip c;
    c.rate = 240;
    c.seconds = 1;
    c.speed = 960;
    c.size = 24;
    return c;
}

class AnalyzeSpeedVTest : public videotest::VideoScreenTest {
protected:
    AnalyzeSpeedVTest() {
        fs::create_directories(dir / "tmp");
        // 10 m away with a field-of-view factor of 1: 1280 px are 10 m.
        defaults->set(kit::kDistDictKey, store::Value(kit::distDictNumber(10, 0, 0)));
        defaults->set(kCurrFovKey, store::Value(1.0f));
    }

    void setMode(int mode, int confidenceSegment = 1) {
        defaults->set(kSetSpeedVKey, store::Value(setSpeedVRecord({0, mode, confidenceFor(confidenceSegment)})));
    }

    analyzeSpeedV* open(const fs::path& movie, TrackingRun::TrackerFactory makeTracker = {}) {
        analyzeSpeedV::Services s;
        s.defaults = defaults.get();
        s.temporaryDir = dir / "tmp";
        s.documents = dir / "documents";
        s.makeTracker = std::move(makeTracker);
        s.cameraViewAngle = kit::viewAngleOf(1);  // the clips keep none
        s.keepPoints = keepPoints;
        auto* screen = new analyzeSpeedV(s);
        screen->setHandover({movie});
        screen->setResultObserver([this](const analyzeSpeedV::Result& r) { results.push_back(r); });
        return push(screen);
    }

    // Marks the in point at `in` and the out point at `out` with the rectangle on the disc.
    void measure(analyzeSpeedV* screen, const videotest::SpeedClip& clip, double in, double out) {
        const double side = clip.size + 12;
        screen->seekTo(in);
        screen->dragTrackRect({clip.xAt(in) - side / 2, clip.y - side / 2, side, side});
        screen->setPoint();
        screen->seekTo(out);
        screen->dragTrackRect({clip.xAt(out) - side / 2, clip.y - side / 2, side, side});
        screen->setPoint();
    }

    bool waitForResult(size_t n = 1) {
        return processUntil([&] { return results.size() >= n; }, kRunLimitMs);
    }

    std::vector<analyzeSpeedV::Result> results;
    bool keepPoints = false;  // the program's screen keeps them with the movie
};

TEST_F(AnalyzeSpeedVTest, AMovieItCannotStepThroughIsAnAlertAndBack) {
    std::ofstream(dir / "junk.mov") << "this is not a movie";
    fixtures::writeSoundOnlyMovie((dir / "sound.mov").string());
    for (const char* name : {"junk.mov", "missing.mov", "sound.mov"}) {
        SCOPED_TRACE(name);
        const size_t alertsBefore = alertTitles().size();
        open(dir / name);
        settle();
        EXPECT_EQ(top<analyzeSpeedV>(), nullptr);  // back where it came from
        ASSERT_EQ(alertTitles().size(), alertsBefore + 1);
        EXPECT_EQ(alertTitles().back(), "The video cannot be analysed");
    }
}

TEST_F(AnalyzeSpeedVTest, OpensInTheMiddleAndStepsOneFrame) {
    auto* screen = open(videotest::clipFile(crossing()));
    ASSERT_TRUE(screen->isLoaded());
    EXPECT_EQ(screen->videoSlider->maximum(), 240);
    EXPECT_EQ(screen->videoSlider->value(), 120);
    EXPECT_DOUBLE_EQ(screen->currentTime(), 0.5);
    grab("analyzeSpeedV_opened.png");
    QTest::keyClick(screen, Qt::Key_Right);
    EXPECT_DOUBLE_EQ(screen->currentTime(), 121 / 240.0);
    EXPECT_EQ(screen->videoSlider->value(), 121);
    screen->steppaVideo(-1);
    screen->steppaVideo(-1);
    EXPECT_DOUBLE_EQ(screen->currentTime(), 119 / 240.0);
    screen->videoSlider->setValue(24);
    EXPECT_DOUBLE_EQ(screen->currentTime(), 0.1);

    // A click on the groove goes there, not a page of frames on.
    QSlider* slider = screen->videoSlider;
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(slider->width() * 3 / 4, slider->height() / 2));
    EXPECT_NEAR(slider->value(), 180, 12);
    EXPECT_NEAR(screen->currentTime(), slider->value() / 240.0, 1e-9);
}

TEST_F(AnalyzeSpeedVTest, TheMouseMovesAndSizesTheRectangleWithinItsLimits) {
    auto* screen = open(videotest::clipFile(crossing()));
    MovieView* view = screen->videoView;
    const double k = 1 / view->videoScale();  // view points per frame pixel
    const FrameRect start = view->trackRect();
    auto wheel = [&](int delta, Qt::KeyboardModifiers modifiers) {
        const QPointF at = view->videoRect().center();
        QWheelEvent e(at, view->mapToGlobal(at), {}, {0, delta}, Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view, &e);
    };
    wheel(120, Qt::ShiftModifier);
    EXPECT_NEAR(view->trackRect().w, start.w * 1.1, 1e-9);
    EXPECT_EQ(view->trackRect().h, start.h);
    wheel(120, Qt::ControlModifier);
    EXPECT_NEAR(view->trackRect().h, start.h * 1.1, 1e-9);
    EXPECT_FALSE(screen->pointset());  // sizing is no drag
    for (int i = 0; i < 60; ++i) wheel(-120, Qt::NoModifier);
    EXPECT_EQ(view->trackRect().w, kMinRectSide);
    EXPECT_EQ(view->trackRect().h, kMinRectSide);
    for (int i = 0; i < 80; ++i) wheel(120, Qt::NoModifier);
    EXPECT_EQ(view->trackRect().w, kFrameWidth);
    EXPECT_EQ(view->trackRect().h, kFrameHeight);

    // A drag far past the right edge leaves the centre on it.
    view->setTrackRect(start);
    const QPointF from = view->videoRect().center();
    QTest::mousePress(view, Qt::LeftButton, {}, from.toPoint());
    QTest::mouseMove(view, (from + QPointF(2000 * k, 0)).toPoint());
    QTest::mouseRelease(view, Qt::LeftButton, {}, (from + QPointF(2000 * k, 0)).toPoint());
    EXPECT_EQ(view->trackRect().centreX(), kFrameWidth);
    EXPECT_TRUE(screen->pointset());
}

// A new user reads under the picture what to do with the mouse, the wheel and the keys, step by
// step; back on the same movie, the points of the last visit are set again and one press measures.
TEST_F(AnalyzeSpeedVTest, TheHintLineLeadsANewUserAndThePointsAreKeptWithTheMovie) {
    setMode(2);
    keepPoints = true;
    const videotest::SpeedClip clip = crossing();
    const fs::path movie = dir / "crossing.mov";
    fs::copy_file(videotest::clipFile(clip), movie);
    auto* screen = open(movie);
    ASSERT_TRUE(screen->hintLabel->isVisibleTo(screen));
    const QString first = screen->hintLabel->text();
    for (const char* words : {"None: ", "slider, \u2190 \u2192 keys", "drag the red rectangle", "wheel", "SET IN POINT"})
        EXPECT_TRUE(first.contains(QString::fromUtf8(words))) << words << " in " << first.toStdString();
    grab("analyzeSpeedV_hint.png");
    const QRect picture = screen->videoView->geometry();
    measure(screen, clip, 0.1, 0.8);
    ASSERT_TRUE(waitForResult());
    ASSERT_TRUE(results[0].accepted);
    settle();
    EXPECT_TRUE(screen->speedLabel->isVisibleTo(screen));
    EXPECT_EQ(screen->videoView->geometry(), picture) << "the picture stays put when the speed appears";
    EXPECT_TRUE(screen->hintLabel->text().contains("RESET marks new points")) << screen->hintLabel->text().toStdString();
    screen->newVideo();
    settle();

    auto* again = open(movie);
    EXPECT_EQ(again->processBtn->text(), "SET OUT POINT");
    EXPECT_EQ(again->videoSlider->value(), static_cast<int>(0.8 * 240));
    EXPECT_TRUE(again->hintLabel->text().contains("last visit")) << again->hintLabel->text().toStdString();
    grab("analyzeSpeedV_points_kept.png");
    again->setPoint();
    ASSERT_TRUE(waitForResult(2));
    EXPECT_FLOAT_EQ(results[1].speed, results[0].speed);
}

// Sizing after the drag still counts: the in point takes the rectangle as the screen shows it.
TEST_F(AnalyzeSpeedVTest, TheInPointTakesTheRectangleAsSizedWithTheWheel) {
    setMode(1);
    const videotest::SpeedClip clip = crossing();
    auto* screen = open(videotest::clipFile(clip));
    MovieView* view = screen->videoView;
    screen->seekTo(0.1);
    const double k = 1 / view->videoScale();  // view points per frame pixel
    const QPointF origin = view->videoRect().topLeft();
    const QPointF from = origin + QPointF(view->trackRect().centreX(), view->trackRect().centreY()) * k;
    const QPointF to = origin + QPointF(clip.xAt(0.1), clip.y) * k;
    QTest::mousePress(view, Qt::LeftButton, {}, from.toPoint());
    QTest::mouseMove(view, to.toPoint());
    QTest::mouseRelease(view, Qt::LeftButton, {}, to.toPoint());
    const QPointF at = view->videoRect().center();
    QWheelEvent wheel(at, view->mapToGlobal(at), {}, {0, 3 * 120}, Qt::NoButton, Qt::ShiftModifier, Qt::NoScrollPhase,
                      false);
    QCoreApplication::sendEvent(view, &wheel);
    const FrameRect shown = view->trackRect();
    ASSERT_GT(shown.w, startTrackRect(FrameSize{}).w * 1.3);
    screen->setPoint();
    ASSERT_TRUE(screen->points().hasIn);
    EXPECT_EQ(screen->points().startW, static_cast<int>(shown.w));
    EXPECT_EQ(screen->points().startX, static_cast<int>(shown.centreX()));
}

TEST_F(AnalyzeSpeedVTest, AnInPointOnTheFirstFrameStartsTheObjectTracker) {
    setMode(0);
    videotest::SpeedClip clip = crossing();
    clip.size = 48;
    auto* screen = open(videotest::clipFile(clip));
    screen->seekTo(0);
    screen->dragTrackRect({clip.xAt(0) - 30, clip.y - 30, 60, 60});
    screen->setPoint();
    EXPECT_TRUE(screen->points().hasIn);
    EXPECT_EQ(screen->processBtn->text(), "START TRACKING");
    screen->seekTo(0.3);
    screen->setPoint();
    EXPECT_TRUE(screen->isTracking());
    EXPECT_EQ(screen->resetBtn->text(), "STOP");
    ASSERT_TRUE(waitForResult());
    EXPECT_TRUE(results[0].accepted);
    EXPECT_NEAR(results[0].speed, 7.5, 0.15);
}

// An object tracker that holds each request until the test lets it go, and then keeps the box.
class HeldTracker final : public vision::ObjectTracker {
public:
    struct Gate {
        std::mutex mutex;
        std::condition_variable cv;
        bool open = false;
        void release() {
            std::lock_guard lock(mutex);
            open = true;
            cv.notify_all();
        }
    };
    explicit HeldTracker(std::shared_ptr<Gate> gate) : gate_(std::move(gate)) {}
    vision::Detection track(const image::Frame&, const vision::NormalizedRect& last) override {
        std::unique_lock lock(gate_->mutex);
        gate_->cv.wait(lock, [&] { return gate_->open; });
        return {{{{}, last, 0.9f}}, {}};
    }

private:
    std::shared_ptr<Gate> gate_;
};

TEST_F(AnalyzeSpeedVTest, StopEndsTheObjectTrackerWithWhatItHas) {
    setMode(0);
    const auto gate = std::make_shared<HeldTracker::Gate>();
    auto* screen = open(videotest::clipFile(crossing()), [gate] { return std::make_unique<HeldTracker>(gate); });
    screen->seekTo(0.2);
    screen->setPoint();
    screen->seekTo(0.1);  // before the in point: no out point, the run would go on to the end
    screen->setPoint();
    ASSERT_TRUE(screen->isTracking());
    EXPECT_EQ(screen->resetBtn->text(), "STOP");
    screen->resetPoints();
    EXPECT_TRUE(screen->points().hasIn);  // STOP is no reset
    gate->release();
    ASSERT_TRUE(waitForResult());
    EXPECT_FALSE(screen->isTracking());
    EXPECT_LE(screen->blobArray().size(), 1u);
    EXPECT_EQ(screen->resetBtn->text(), "RESET");
    EXPECT_EQ(alertTitles().back(), kTrackingFailedHead);
    // The alert on the screen says why no speed is shown.
    const auto& shown = alerts.presented().back().alert.message;
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->text.startsWith(QString::fromStdString(refusalReason(Refusal::tooFewEntries)))) << shown->text.toStdString();
    // Now RESET starts over at the in frame.
    screen->resetPoints();
    EXPECT_FALSE(screen->points().hasIn);
    EXPECT_DOUBLE_EQ(screen->currentTime(), 0.2);
}

TEST_F(AnalyzeSpeedVTest, ANewConfidenceRerunsOnlyAnObjectTrackerRun) {
    setMode(1);
    const videotest::SpeedClip clip = crossing();
    auto* screen = open(videotest::clipFile(clip));
    measure(screen, clip, 0.1, 0.8);
    ASSERT_TRUE(waitForResult());
    ASSERT_TRUE(results[0].accepted);
    EXPECT_NEAR(results[0].speed, 7.5, 0.15);
    // The settings screen changes the confidence: the blob run stands.
    setMode(1, 3);
    screen->showSetup();
    settle();
    navigator()->pop();
    settle();
    EXPECT_EQ(top<analyzeSpeedV>(), screen);
    EXPECT_FALSE(screen->isTracking());
    EXPECT_TRUE(screen->points().hasOut);

    // In the object tracker's mode with a run made, it runs again from the in point.
    setMode(0, 3);
    screen->showSetup();
    settle();
    navigator()->pop();
    settle();
    EXPECT_FALSE(screen->points().hasIn);  // a new mode starts over
    screen->seekTo(0.1);
    screen->dragTrackRect({clip.xAt(0.1) - 24, clip.y - 24, 48, 48});
    screen->setPoint();
    setMode(0, 2);
    screen->showSetup();
    settle();
    navigator()->pop();
    settle();
    EXPECT_FALSE(screen->isTracking());  // an in point without a run: nothing to run again
    screen->seekTo(0.6);
    screen->setPoint();
    ASSERT_TRUE(waitForResult(2));
    setMode(0, 0);
    screen->showSetup();
    settle();
    navigator()->pop();
    settle();
    EXPECT_TRUE(screen->isTracking());
    EXPECT_TRUE(waitForResult(3));
}

TEST_F(AnalyzeSpeedVTest, SavesOnceIntoTheSavedVideoFolder) {
    setMode(2);
    const videotest::SpeedClip clip = crossing();
    const fs::path movie = dir / "tmp" / kRecordingFile;
    fs::copy_file(videotest::clipFile(clip), movie);
    auto* screen = open(movie);
    measure(screen, clip, 0.1, 0.8);
    ASSERT_EQ(results.size(), 1u);  // the points give their speed at once
    EXPECT_NEAR(results[0].speed, 7.5, 0.15);
    EXPECT_TRUE(screen->resultStack->isVisibleTo(screen));
    EXPECT_FALSE(screen->isSaved());
    ASSERT_TRUE(screen->saveVideoBtn->isEnabled());
    screen->saveVideo();
    EXPECT_FALSE(screen->saveVideoBtn->isEnabled());  // while saving
    screen->saveVideo();                              // a second press does nothing
    ASSERT_TRUE(processUntil([&] { return !screen->isSaving(); }));
    EXPECT_TRUE(screen->isSaved());
    EXPECT_EQ(screen->saveVideoBtn->text(), "SAVED");
    EXPECT_FALSE(screen->saveVideoBtn->isEnabled());
    const fs::path folder = dir / "documents" / kSavedVideoFolder;
    EXPECT_TRUE(fs::exists(folder / "video01.mov"));
    EXPECT_FALSE(fs::exists(folder / "video02.mov"));
    EXPECT_TRUE(fs::exists(movie));  // copied, not moved
    grab("analyzeSpeedV_points.png");

    // Opened from the folder it counts as saved; a file merely named like the folder does not.
    navigator()->pop();
    settle();
    EXPECT_TRUE(open(folder / "video01.mov")->isSaved());
    navigator()->pop();
    settle();
    fs::copy_file(movie, dir / "speedVideo.mov");
    EXPECT_FALSE(open(dir / "speedVideo.mov")->isSaved());
}

TEST_F(AnalyzeSpeedVTest, AFailedSaveSaysSoAndCanBeTriedAgain) {
    setMode(2);
    const videotest::SpeedClip clip = crossing();
    auto* screen = open(videotest::clipFile(clip));
    std::ofstream(dir / "documents") << "a file where the folder should be";
    screen->saveVideo();
    ASSERT_TRUE(processUntil([&] { return !screen->isSaving(); }));
    EXPECT_FALSE(screen->isSaved());
    EXPECT_TRUE(screen->saveVideoBtn->isEnabled());
    ASSERT_FALSE(alertTitles().empty());
    EXPECT_EQ(alertTitles().back(), "Video failed to save");
}

TEST_F(AnalyzeSpeedVTest, TheBlobTrackersResultWithItsTrack) {
    setMode(1);
    const videotest::SpeedClip clip = crossing();
    auto* screen = open(videotest::clipFile(clip));
    measure(screen, clip, 0.1, 0.8);
    ASSERT_TRUE(waitForResult());
    ASSERT_TRUE(results[0].accepted);
    EXPECT_EQ(screen->resultDict().speedUnit, " m/s");
    EXPECT_FALSE(screen->blobArray().empty());
    EXPECT_TRUE(screen->resultBtn->isVisibleTo(screen));
    EXPECT_EQ(screen->resetBtn->text(), "RESET");
    grab("analyzeSpeedV_blob.png");
    // RESULTS hands the run's track to the results screen, which draws it.
    ASSERT_TRUE(screen->resultBtn->isEnabled());
    screen->resultBtn->click();
    settle();
    auto* shown = qobject_cast<resultsV*>(navigator()->top());
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->graph().drawn);
    EXPECT_FALSE(shown->graph().markers.empty());
    EXPECT_NE(shown->shareText().find("m/s"), std::string::npos) << shown->shareText();
    navigator()->pop();
    settle();
    ASSERT_EQ(navigator()->top(), screen);
    // A new distance in the settings: the same track gives the new speed, with no new run.
    const float first = screen->resultDict().speed;
    defaults->set(kit::kDistDictKey, store::Value(kit::distDictNumber(20, 0, 0)));
    screen->showSetup();
    settle();
    navigator()->pop();
    settle();
    EXPECT_FALSE(screen->isTracking());
    EXPECT_NEAR(screen->resultDict().speed, 2 * first, 1e-3);
    // A reset goes back to the frame the user marked, with no points.
    screen->resetPoints();
    EXPECT_FALSE(screen->points().hasIn);
    EXPECT_TRUE(screen->blobArray().empty());
    EXPECT_EQ(screen->processBtn->text(), "SET IN POINT");
    EXPECT_NEAR(screen->currentTime(), 0.1, 1e-9);
}

// A movie is measured with its own view angle, not the one of whatever camera was present last:
// with no camera the recording screen leaves the demo clip's 60 degrees in "currFOV", the computer's
// camera is set to 64 degrees, and a 240 fps movie of 3000 px/s filmed at 10 m with 64 degrees
// (29.29 m/s) is imported, measured, and given another angle in the settings and on the screen.
TEST_F(AnalyzeSpeedVTest, AMovieIsMeasuredWithItsOwnViewAngle) {
    setenv("QUORVEX_FOV_WIDE", "64", 1);
    settings::reloadPlatform();
    defaults->set(kCurrFovKey, store::Value(static_cast<float>(kit::fovFactor(60, 1))));
    setMode(0);
    videotest::SpeedClip clip;
    clip.rate = 240;
    clip.seconds = 0.5;
    clip.speed = 3000;
    clip.startX = 100;
    clip.size = 48;
    clip.shape = videotest::Shape::box;
    const double truth = 3000 * 10 * kit::fovFactor(64, 1) / 1280;  // m/s

    // The import asks, filled in with the camera's angle; the copy keeps it.
    auto* list = push(new videoListV({dir / "documents", [&](QWidget*) {
                                          return std::optional<fs::path>(videotest::clipFile(clip));
                                      }}));
    list->importMovie();
    settle();
    auto* question = list->findChild<MovieFiguresDialog*>();
    ASSERT_NE(question, nullptr);
    EXPECT_DOUBLE_EQ(question->angleField()->value(), 64);
    question->accept();
    settle();
    ASSERT_EQ(list->videoArray().size(), 1u);
    const fs::path movie = list->videoArray()[0].url;
    navigator()->pop();
    settle();
    testenv::deleteLaterNow();

    // Another camera later changes nothing for this movie.
    setenv("QUORVEX_FOV_WIDE", "50", 1);
    settings::reloadPlatform();
    analyzeSpeedV::Services s;
    s.defaults = defaults.get();
    s.temporaryDir = dir / "tmp";
    s.documents = dir / "documents";
    auto* screen = new analyzeSpeedV(s);
    screen->setHandover({movie});
    screen->setResultObserver([this](const analyzeSpeedV::Result& r) { results.push_back(r); });
    push(screen);
    EXPECT_DOUBLE_EQ(screen->viewAngle(), 64);
    EXPECT_EQ(screen->viewAngleBtn->text(), "View angle 64.0\u00b0");
    EXPECT_FLOAT_EQ(defaults->floatValue(kCurrFovKey), static_cast<float>(kit::fovFactor(64, 1)));
    measure(screen, clip, 0.05, 0.25);
    ASSERT_TRUE(waitForResult());
    ASSERT_TRUE(results[0].accepted);
    const float first = screen->resultDict().speed;
    std::printf("with the movie's 64 degrees: %.2f m/s for %.2f\n", first, truth);
    EXPECT_NEAR(first, truth, 0.02 * truth);

    // The settings show the movie's angle; a new one there is the movie's from then on.
    screen->showSetup();
    settle();
    auto* setup = top<setupSpeedV>();
    ASSERT_NE(setup, nullptr);
    EXPECT_EQ(setup->viewAngleField->text(), "64.0");
    grab("setupSpeedV_view_angle.png");
    setup->viewAngleField->setText("60");
    setup->goBack();
    settle();
    ASSERT_EQ(top<analyzeSpeedV>(), screen);
    EXPECT_NEAR(screen->viewAngle(), 60, 1e-4);
    EXPECT_NEAR(readMovieViewAngle(movie).value_or(0), 60, 1e-4);
    EXPECT_FALSE(screen->isTracking());
    EXPECT_NEAR(screen->resultDict().speed, first * kit::fovFactor(60, 1) / kit::fovFactor(64, 1), 1e-3);

    // And back on the screen itself.
    screen->askViewAngle();
    settle();
    question = screen->findChild<MovieFiguresDialog*>();
    ASSERT_NE(question, nullptr);
    EXPECT_DOUBLE_EQ(question->angleField()->value(), 60);
    question->angleField()->setValue(64);
    question->accept();
    settle();
    testenv::deleteLaterNow();
    EXPECT_FLOAT_EQ(screen->resultDict().speed, first);
    EXPECT_EQ(readMovieViewAngle(movie), 64.0);
    grab("analyzeSpeedV_view_angle.png");
    unsetenv("QUORVEX_FOV_WIDE");
    settings::reloadPlatform();
}

// A new user's slow-motion movie of its own size: a 240 fps filming of a box at 5 px a frame,
// stored at 29.97 fps and 640 x 480. The import asks the rate it was filmed at, filled in with the
// rate it plays at; the analysis shows the movie's own picture and the rate, and measures the
// filming's speed across the movie's own width (it refused the size, and the rate read -87 %). A
// movie too small to measure is refused at the import with its reason.
TEST_F(AnalyzeSpeedVTest, ASlowMotionMovieOfItsOwnSizeIsImportedAndMeasured) {
    setMode(0);
    videotest::SpeedClip clip;
    clip.width = 640;
    clip.height = 480;
    clip.rate = 29.97;
    clip.speed = 150;
    clip.startX = 60;
    clip.y = 240;
    clip.size = 32;
    clip.shape = videotest::Shape::box;
    clip.seconds = 3.2;
    const double truth = 150 * (240 / 29.97) * 10 / 640;  // m/s: 640 px are 10 m

    fs::path chosen = videotest::clipFile(clip);
    auto* list = push(new videoListV({dir / "documents", [&](QWidget*) { return std::optional<fs::path>(chosen); }}));
    list->importMovie();
    settle();
    auto* question = list->findChild<MovieFiguresDialog*>();
    ASSERT_NE(question, nullptr);
    ASSERT_NE(question->rateField(), nullptr);
    EXPECT_NEAR(question->rateField()->value(), 29.97, 1e-9);
    EXPECT_NE(question->rateMessageLabel()->text().indexOf("the rate the movie plays at"), -1);
    if (const char* out = std::getenv("SCREENSHOT_DIR"))  // a window of its own
        question->grab().save(QString::fromStdString((fs::path(out) / "videoListV_import_slow_motion.png").string()));
    question->angleField()->setValue(kit::viewAngleOf(1));
    question->rateField()->setValue(240);
    question->accept();
    settle();
    testenv::deleteLaterNow();
    ASSERT_EQ(list->videoArray().size(), 1u);
    const fs::path movie = list->videoArray()[0].url;

    // A 16 x 16 movie is refused before anything is asked.
    chosen = dir / "tiny.mov";
    fixtures::writeSizedMovie(chosen.string(), 16, 16, 10, fixtures::Subsampling::yuv420);
    list->importMovie();
    settle();
    EXPECT_EQ(list->findChild<MovieFiguresDialog*>(), nullptr);
    ASSERT_EQ(alerts.presented().size(), 1u);
    EXPECT_EQ(alerts.presented().front().alert.title, "Import failed");
    const auto& said = alerts.presented().front().alert.message;
    ASSERT_TRUE(said);
    EXPECT_NE(said->text.indexOf("too small"), -1) << said->text.toStdString();
    EXPECT_EQ(list->videoArray().size(), 1u);
    navigator()->pop();
    settle();
    testenv::deleteLaterNow();

    analyzeSpeedV* screen = open(movie);
    EXPECT_EQ(screen->captureRateBtn->text(), "Filmed at 240 fps (slow motion)");
    EXPECT_EQ(screen->videoView->frameSize(), (FrameSize{640, 480}));
    measure(screen, clip, 0.2, 3.0);
    ASSERT_TRUE(waitForResult());
    ASSERT_TRUE(results[0].accepted);
    std::printf("640 x 480 at 29.97 fps filmed at 240: %.2f m/s for %.2f\n", screen->resultDict().speed, truth);
    EXPECT_NEAR(screen->resultDict().speed, truth, 0.02 * truth);
    grab("analyzeSpeedV_slow_motion_640x480.png");

    screen->showSetup();
    settle();
    auto* setup = top<setupSpeedV>();
    ASSERT_NE(setup, nullptr);
    EXPECT_EQ(setup->captureRateField->text(), "240");
    grab("setupSpeedV_capture_rate.png");
    setup->goBack();
    settle();
}

}  // namespace
}  // namespace video
