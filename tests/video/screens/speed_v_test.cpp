#include <QPushButton>
#include <condition_variable>
#include <fstream>
#include <mutex>

#include "kit/widgets/qt_wait.h"
#include "platform/capture/movie_file_camera.h"
#include "fakes/capture/synthetic_camera.h"
#include "platform/media/movie_reader.h"
#include "platform/ui/controls/segmented_control.h"
#include "kit/view_angle.h"
#include "video/movie_view_angle.h"
#include "video/screens/camera_view.h"
#include "video/screens/speed_v.h"
#include "video/screens/tour_speed_v.h"
#include "video/recording_keep.h"
#include "video/saved_videos.h"
#include "video/video_records.h"
#include "support/test_env.h"
#include "video_screen_fixture.h"

namespace video {
namespace {

using kittest::processUntil;
namespace fs = std::filesystem;

// Counts the frames that passed; holds the frame queue while closed.
class FrameGate {
public:
    explicit FrameGate(bool released) : released_(released) {}
    // Runs for each frame and blocks its caller until the gate is open. The time is added after
    // the wait, so a frame being held is not counted yet. The wait gives up the mutex, which lets
    // release() and count() in meanwhile.
    void operator()(double time) {
        std::unique_lock lock(mutex_);
        open_.wait(lock, [this] { return released_; });
        times_.push_back(time);
    }
    void release() {
        {
            // Setting the flag under the mutex keeps a waiter from testing it, missing the
            // notification and then sleeping for good. Nothing sets it back, so a gate once
            // released stays open.
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        open_.notify_all();
    }
    size_t count() {
        std::lock_guard lock(mutex_);
        return times_.size();
    }

private:
    std::mutex mutex_;
    std::condition_variable open_;
    bool released_;
    std::vector<double> times_;
};

class SpeedVTest : public videotest::VideoScreenTest {
protected:
    SpeedVTest() { fs::create_directories(dir / "tmp"); }
    ~SpeedVTest() override {
        // The gate never holds the capture when the screen goes.
        gate->release();
    }

    speedV::Services services(std::vector<std::shared_ptr<capture::Camera>> cameras) {
        speedV::Services s;
        // The list is captured by value because the function is called after services() has
        // returned. Copying the shared pointers hands out the same camera objects, so a test can
        // go on inspecting the camera it passed in.
        s.discoverCameras = [cameras] {
            capture::DiscoveredCameras found;
            found.cameras = cameras;
            return found;
        };
        s.defaults = defaults.get();
        s.temporaryDir = dir / "tmp";
        s.documents = dir / "docs";
        // The lambda holds its own reference to the gate of this moment. A test that wants another
        // gate has to replace the member before open(), or the screen keeps using the old one.
        s.frameGate = [gate = gate](double time) { (*gate)(time); };
        return s;
    }
    speedV* open(std::vector<std::shared_ptr<capture::Camera>> cameras, bool toured = true) {
        // A set flag means the tour has been seen. Without it the tour would cover the screen and
        // the capture would not be running yet.
        if (toured) defaults->set("videotour2", store::Value(1));
        return push(new speedV(services(std::move(cameras))));
    }
    // A synthetic camera at real-time pace.
    static std::shared_ptr<capture::SyntheticCamera> synthetic(capture::Role role = capture::Role::wide) {
        capture::SyntheticScene scene;
        scene.lossless = false;
        return capture::SyntheticCamera::make(scene, role, capture::roleName(role));
    }
    // Records until the gate has seen `frames` more frames; the analysis (or an alert) follows.
    void record(speedV* screen, size_t frames, const std::string& grabName = {}) {
        screen->startCam();
        ASSERT_TRUE(screen->isRecording());
        EXPECT_EQ(screen->startCamBtn->text(), "STOP RECORDING");
        // The target is fixed before the release. With a closed gate no frame can slip in between;
        // with an open one, frames counted before the recording are left out.
        const size_t until = gate->count() + frames;
        gate->release();
        ASSERT_TRUE(processUntil([&] { return gate->count() >= until; }));
        if (!grabName.empty()) {
            // The preview can lag behind the gate, so the grab waits until there is a picture to
            // show.
            ASSERT_TRUE(processUntil([&] { return !screen->cameraView->picture().isNull(); }));
            grab(grabName);
        }
        screen->startCam();
        EXPECT_FALSE(screen->isRecording());
        // Pressed again while the movie is being finished: no second recording over it.
        EXPECT_FALSE(screen->startCamBtn->isEnabled());
        // The handler is called directly, since a disabled button would swallow a click and prove
        // nothing about the handler itself.
        screen->startCam();
        EXPECT_FALSE(screen->isRecording());
        // The movie is finished while the event loop runs. Either the analysis arrives or an alert
        // explains why not, and waiting for both outcomes keeps a failed recording from running
        // into the timeout.
        ASSERT_TRUE(processUntil([&] { return navigator()->top() != screen || alerts.unanswered() > 0; }));
        settle();
    }

    std::shared_ptr<FrameGate> gate = std::make_shared<FrameGate>(true);
};

TEST_F(SpeedVTest, RecordsTheDemoCameraWithItsCaptureTimes) {
    capture::MovieFileCamera::Options options;
    // Each frame of the clip has to arrive, once and in order, for the frame times to be compared
    // further down. The start time of 500 s makes sure that a movie beginning at 0 was really
    // shifted and did not just inherit the camera's clock.
    options.lossless = true;
    options.loop = false;
    options.startTime = 500;
    std::string error;
    auto camera = capture::MovieFileCamera::open(std::string(DEMO_DIR) + "/demo.mov", capture::Role::wide, options,
                                                 &error);
    ASSERT_TRUE(camera) << error;
    // The clip is held at its first frames until the recording runs.
    gate = std::make_shared<FrameGate>(false);
    speedV* screen = open({camera});
    ASSERT_TRUE(screen->isCapturing());
    EXPECT_EQ(screen->frmRate(), 30);
    EXPECT_FALSE(screen->exposureTimerActive()) << "a movie has no custom exposure";
    // The expected factor is that of a 60 degree view: 2 * tan(30 degrees) = 1.155.
    EXPECT_NEAR(screen->setupFactor(), 2 * std::tan(30 * M_PI / 180), 1e-5);

    record(screen, 40, "speed_v_recording.png");
    auto* analysis = top<videotest::StandInAnalysis>();
    ASSERT_NE(analysis, nullptr) << "the recording opens the analysis";
    EXPECT_EQ(analysis->handover.videourl, dir / "tmp" / "output.mov");
    EXPECT_FLOAT_EQ(defaults->floatValue(kCurrFovKey), screen->setupFactor());

    // The movie keeps the clip's own frame times, from 0.
    std::string why;
    auto reader = media::MovieReader::open(analysis->handover.videourl.string(), {}, &why);
    ASSERT_TRUE(reader) << why;
    std::vector<double> times;
    while (auto time = reader->skipFrame()) times.push_back(*time);
    // Fewer than the 40 frames seen at the gate are required, as the gate's count does not say
    // exactly which frames the movie holds.
    ASSERT_GE(times.size(), 30u);
    EXPECT_DOUBLE_EQ(times.front(), 0);
    // An even step of 1/30 s shows that the times come from the clip and not from the moment a
    // frame was handled, which would jitter.
    for (size_t i = 1; i < times.size(); ++i) EXPECT_NEAR(times[i] - times[i - 1], 1.0 / 30, 1e-6) << i;

    // Back from the analysis, the capture runs again.
    analysis->popSelf();
    settle();
    EXPECT_EQ(top<speedV>(), screen);
    EXPECT_TRUE(screen->isCapturing());
    EXPECT_EQ(screen->startCamBtn->text(), "START RECORDING");
}

// Back from the analysis, a recording that was not saved there is kept or discarded as the user
// says, never dropped without a word; one saved in the analysis is not asked about.
TEST_F(SpeedVTest, BackFromTheAnalysisAsksWhetherToKeepTheRecording) {
    enum class Then { keep, keepFails, discard, savedInAnalysis };
    const struct {
        const char* name;
        Then then;
        size_t savedAfter;
    } cases[] = {{"keep", Then::keep, 1},
                 {"keep, but the folder cannot be made", Then::keepFails, 0},
                 {"discard", Then::discard, 0},
                 {"saved in the analysis", Then::savedInAnalysis, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting without the folder lets savedAfter count the movies of this round alone.
        fs::remove_all(dir / "docs");
        // With a plain file at this path no folder can be created there, so the copy must fail.
        if (c.then == Then::keepFails) std::ofstream(dir / "docs") << "a file where the folder should be";
        speedV* screen = open({synthetic()});
        record(screen, 3);
        auto* analysis = top<videotest::StandInAnalysis>();
        ASSERT_NE(analysis, nullptr);
        // The path is copied because the analysis screen is popped before the recording is looked
        // for again.
        const fs::path recording = analysis->handover.videourl;
        if (c.then == Then::savedInAnalysis) {
            std::string error;
            ASSERT_TRUE(importMovie(recording, dir / "docs", std::nullopt, &error)) << error;
        }
        // Alerts carry over from round to round on the same fixture, so the silent case compares
        // counts instead of expecting none.
        const int before = alerts.unanswered();
        analysis->popSelf();
        settle();
        ASSERT_EQ(top<speedV>(), screen);
        EXPECT_TRUE(screen->isCapturing());
        if (c.then == Then::savedInAnalysis) {
            EXPECT_EQ(alerts.unanswered(), before) << "no question";
        } else {
            ASSERT_NE(alerts.showing(), nullptr);
            EXPECT_EQ(alerts.showing()->title, "Keep the recording?");
            ASSERT_TRUE(alerts.tap(c.then == Then::discard ? "Discard" : "Keep"));
            // Both answers clear the path at once: discarding deletes the movie, and keeping moves
            // it aside before the copy is made.
            EXPECT_FALSE(fs::exists(recording)) << "the next recording cannot overwrite a kept one";
        }
        if (c.then == Then::keepFails) {
            ASSERT_TRUE(processUntil([&] { return alerts.showing() != nullptr; }));
            EXPECT_EQ(alerts.showing()->title, "Video failed to save");
            EXPECT_TRUE(fs::exists(dir / "tmp" / "kept-1.mov")) << "a copy that fails loses nothing";
            ASSERT_TRUE(alerts.showing()->message);
            EXPECT_TRUE(alerts.showing()->message->text.contains("kept-1.mov"));
            alerts.tap("Close");
            // Cleared by hand, since the failed copy rightly left it. Otherwise the wait below for
            // its removal would run out, and the next kept recording would get another number.
            fs::remove(dir / "tmp" / "kept-1.mov");
            fs::remove(dir / "docs");
        }
        ASSERT_TRUE(processUntil([&] { return listSavedVideos(dir / "docs" / kSavedVideoFolder).size() == c.savedAfter; }));
        // A kept recording's set-aside file goes once its copy is complete.
        ASSERT_TRUE(processUntil([&] { return !fs::exists(dir / "tmp" / "kept-1.mov"); }));
        screen->popSelf();
        settle();
    }
}

// A kept recording is set aside before it is copied, so a new recording at once does not touch it.
TEST(RecordingKeep, ARecordingIsSetAsideUnderAFreshName) {
    const fs::path folder = testenv::freshDir("set-aside");
    std::ofstream(folder / "output.mov") << "one";
    std::ofstream(folder / "kept-1.mov") << "earlier";
    std::string error;
    ASSERT_TRUE(writeMovieViewAngle(folder / "output.mov", 64, &error)) << error;
    const auto aside = setAsideRecording(folder / "output.mov", &error);
    ASSERT_TRUE(aside) << error;
    // The name kept-1.mov is taken, so the next free number is used and the earlier recording is
    // not overwritten.
    EXPECT_EQ(*aside, folder / "kept-2.mov");
    // The contents are unchanged although an angle was recorded for the movie, so the angle is not
    // part of the file's data.
    EXPECT_EQ(testenv::readFile(*aside), "one");
    EXPECT_FALSE(fs::exists(folder / "output.mov"));
    EXPECT_EQ(readMovieViewAngle(*aside), 64) << "the view angle it was recorded with goes with it";
    // No angle may stay behind under the old name, or the next output.mov would be measured with
    // it.
    EXPECT_FALSE(readMovieViewAngle(folder / "output.mov"));
    EXPECT_FALSE(setAsideRecording(folder / "output.mov", &error));
    EXPECT_NE(error.find("is gone"), std::string::npos) << error;
}

TEST_F(SpeedVTest, FirstVisitShowsTheTourBeforeTheCapture) {
    speedV* screen = open({synthetic()}, false);
    EXPECT_NE(top<tourSpeedV>(), nullptr);
    // The flag is set as soon as the tour opens, not when it is closed, so leaving halfway does
    // not bring it back.
    EXPECT_EQ(defaults->integer("videotour2"), 1);
    EXPECT_FALSE(screen->isCapturing());
    top<tourSpeedV>()->closeTour();
    settle();
    EXPECT_EQ(top<speedV>(), screen);
    EXPECT_TRUE(screen->isCapturing());
}

TEST_F(SpeedVTest, FastestModeAndShortExposures) {
    auto camera = synthetic();
    speedV* screen = open({camera});
    EXPECT_EQ(screen->frmRate(), 240);
    // Equal shortest and longest frame durations pin the camera to 240 frames per second; a longer
    // maximum would let it slow down.
    EXPECT_NEAR(camera->activeMinFrameDuration(), 1.0 / 240, 1e-9);
    EXPECT_NEAR(camera->activeMaxFrameDuration(), 1.0 / 240, 1e-9);
    EXPECT_TRUE(screen->exposureTimerActive());
    // isVisibleTo() asks whether the view would show if the screen did, so the answer does not
    // depend on the window itself being visible.
    EXPECT_TRUE(screen->zoomBtnView->isVisibleTo(screen));
    ASSERT_TRUE(processUntil([&] { return !screen->cameraView->picture().isNull(); }));
    grab("speed_v.png");
    screen->gotoMenu();
    settle();
    EXPECT_EQ(navigator()->depth(), 1);
    EXPECT_FALSE(camera->isStreaming());
}

TEST_F(SpeedVTest, ZoomedRecordingsStoreHalfTheFactor) {
    auto camera = synthetic();
    speedV* screen = open({camera});
    const float factor = screen->setupFactor();
    // Zoom 1 comes twice to show that the factor is not halved again on the same screen, to a
    // quarter, and zoom 0 comes last to show that the full factor returns.
    const std::pair<int, float> cases[] = {{1, factor / 2}, {1, factor / 2}, {0, factor}};
    for (const auto& [zoom, stored] : cases) {
        screen->zoomBtn->setSelectedSegmentIndex(zoom);
        screen->setZoom(zoom);
        EXPECT_DOUBLE_EQ(camera->zoomFactor(), zoom + 1.0);
        record(screen, 3);
        ASSERT_NE(top<videotest::StandInAnalysis>(), nullptr);
        EXPECT_FLOAT_EQ(defaults->floatValue(kCurrFovKey), stored) << zoom;
        // The recording keeps the angle of its frame, whatever camera is present when it is measured.
        const auto kept = readMovieViewAngle(top<videotest::StandInAnalysis>()->handover.videourl);
        ASSERT_TRUE(kept) << zoom;
        EXPECT_FLOAT_EQ(static_cast<float>(kit::fovFactor(*kept, 1)), stored) << zoom;
        top<videotest::StandInAnalysis>()->popSelf();
        settle();
        // The question has to be answered before the next round, which records again on this same
        // screen.
        ASSERT_TRUE(alerts.tap("Discard"));
    }
}

TEST_F(SpeedVTest, ZoomSwitchesToTheTeleCamera) {
    auto back = synthetic();
    auto tele = synthetic(capture::Role::tele);
    speedV* screen = open({back, tele});
    EXPECT_EQ(screen->currentCamera(), back);
    screen->setZoom(1);
    EXPECT_EQ(screen->currentCamera(), tele);
    EXPECT_DOUBLE_EQ(back->zoomFactor(), 1) << "no digital zoom with a tele camera";
    // The second camera must be set to the fast rate as well, or zooming in would silently lower
    // the frame rate.
    EXPECT_NEAR(tele->activeMinFrameDuration(), 1.0 / 240, 1e-9);
    screen->setZoom(0);
    EXPECT_EQ(screen->currentCamera(), back);
    EXPECT_TRUE(screen->isCapturing());
}

TEST_F(SpeedVTest, RecordingWithoutPicturesDoesNotOpenTheAnalysis) {
    auto camera = synthetic();
    // The camera fails before its first frame. record() cannot be used here, as it would wait for
    // frames that do not come.
    camera->failAfter(0, "the camera was unplugged");
    speedV* screen = open({camera});
    screen->startCam();
    ASSERT_TRUE(screen->isRecording());
    screen->startCam();
    ASSERT_TRUE(processUntil([&] { return screen->startCamBtn->text() == "START RECORDING"; }));
    settle();
    EXPECT_EQ(top<speedV>(), screen);
    const auto titles = alertTitles();
    // The whole list is searched because the camera's failure may raise an alert of its own, so
    // the position of this one is not fixed.
    EXPECT_NE(std::find(titles.begin(), titles.end(), "Recording failed"), titles.end());
    EXPECT_FALSE(fs::exists(dir / "tmp" / "output.mov"));
}

TEST_F(SpeedVTest, NoCameraIsTheSetUpAlert) {
    // Discovery itself succeeds but returns an empty list, and the user must be told instead of
    // facing a dead preview.
    open({});
    settle();
    ASSERT_FALSE(alerts.presented().empty());
    EXPECT_EQ(alerts.presented().front().alert.title, "Camera setup failed");
}

}  // namespace
}  // namespace video
