// The analysis session without any screen: the three tracking modes on a generated crossing, the
// states the screen is shown from one press to the next, the rectangle the points are set with,
// and movies that cannot be analysed.
#include "video/video_analysis.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <thread>

#include "clip_cache.h"
#include "kit/number_texts.h"
#include "kit/dist_dict.h"
#include "kit/view_angle.h"
#include "platform/dispatch/manual_main_queue.h"
#include "platform/media/movie_fixtures.h"
#include "platform/store/user_defaults.h"
#include "support/test_env.h"
#include "video/movie_capture_rate.h"
#include "video/movie_view_angle.h"
#include "video/setup_speed_v_form.h"

namespace video {
namespace {

namespace fs = std::filesystem;

constexpr double kLimit = 240;  // seconds; a bound for a stuck run, never reached when it works

// What the session reported, in order.
struct Recorder final : VideoAnalysisObserver {
    std::vector<AnalysisView> views;
    std::vector<AnalysisAlert> alerts;
    std::vector<AnalysisResult> results;
    std::vector<std::string> refusals;
    int pictures = 0;

    void viewChanged(const AnalysisView& v) override { views.push_back(v); }
    void pictureShown(const image::BgraImage&) override { ++pictures; }
    void alertRaised(const AnalysisAlert& a) override { alerts.push_back(a); }
    void resultMeasured(const AnalysisResult& r) override { results.push_back(r); }
    void cannotAnalyse(const std::string& why) override { refusals.push_back(why); }
};

// A disc (or box) crossing at 960 px/s, 1 s at 240 frames per second.
videotest::SpeedClip crossing(videotest::Shape shape = videotest::Shape::disc, int size = 24) {
    videotest::SpeedClip c;
    c.rate = 240;
    c.seconds = 1;
    c.speed = 960;
    c.size = size;
    c.shape = shape;
    return c;
}

class VideoAnalysisTest : public ::testing::Test {
protected:
    VideoAnalysisTest() : dir(testenv::freshDir("analysis")), defaults(dir / "defaults.json") {
        dispatch::setMainQueue(&main);
        fs::create_directories(dir / "tmp");
        // 10 m away with a field-of-view factor of 1: 1280 px are 10 m, 960 px/s are 7.5 m/s.
        defaults.set(kit::kDistDictKey, store::Value(kit::distDictNumber(10, 0, 0)));
        defaults.set(kCurrFovKey, store::Value(1.0f));
    }
    ~VideoAnalysisTest() override {
        session.reset();
        main.runDue();
        dispatch::setMainQueue(nullptr);
    }

    void setMode(int mode, int confidenceSegment = 1) {
        defaults.set(kSetSpeedVKey, store::Value(setSpeedVRecord({0, mode, confidenceFor(confidenceSegment)})));
    }

    VideoAnalysis& open(const fs::path& movie) {
        VideoAnalysis::Services s;
        s.defaults = &defaults;
        s.temporaryDir = dir / "tmp";
        s.documents = dir / "documents";
        s.cameraViewAngle = kit::viewAngleOf(1);  // the clips keep none
        s.keepPoints = keepPoints;
        session = std::make_unique<VideoAnalysis>(s);
        session->setObserver(&seen);
        session->setMovie(movie);
        session->open();
        return *session;
    }

    // The rectangle on the object at `t`, as the user drags it there.
    static FrameRect on(const videotest::SpeedClip& clip, double t) {
        const double side = clip.size + 12;
        return {clip.xAt(t) - side / 2, clip.y - side / 2, side, side};
    }

    // Marks the in point at `in` and the out point at `out` with the rectangle on the object.
    static void measure(VideoAnalysis& a, const videotest::SpeedClip& clip, double in, double out) {
        a.seekTo(in);
        a.dragTrackRect(on(clip, in));
        a.setPoint();
        a.seekTo(out);
        a.dragTrackRect(on(clip, out));
        a.setPoint();
    }

    // Runs the main queue until `done`, bounded in real time.
    bool runUntil(const std::function<bool()>& done) {
        const auto start = std::chrono::steady_clock::now();
        while (!done()) {
            if (main.runDue() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (std::chrono::steady_clock::now() - start > std::chrono::duration<double>(kLimit)) return false;
        }
        return true;
    }
    bool waitForResult(size_t n = 1) {
        return runUntil([&] { return seen.results.size() >= n; });
    }

    const AnalysisView& view() const { return session->view(); }

    dispatch::ManualMainQueue main;
    bool keepPoints = false;  // as the screen has it: the points kept with the movie
    fs::path dir;
    store::UserDefaults defaults;
    Recorder seen;
    std::unique_ptr<VideoAnalysis> session;
};

struct ModeCase {
    const char* name;
    int mode;
    videotest::Shape shape;
    int size;
};

class VideoAnalysisModes : public VideoAnalysisTest, public ::testing::WithParamInterface<ModeCase> {};

// Each mode measures the crossing's speed from the in and out points alone, as the replay does.
TEST_P(VideoAnalysisModes, MeasuresTheCrossingsSpeed) {
    const ModeCase& c = GetParam();
    setMode(c.mode);
    const videotest::SpeedClip clip = crossing(c.shape, c.size);
    VideoAnalysis& a = open(videotest::clipFile(clip));
    ASSERT_TRUE(a.isLoaded());
    measure(a, clip, 0.1, 0.8);
    ASSERT_TRUE(waitForResult());
    ASSERT_EQ(seen.results.size(), 1u);
    const AnalysisResult& r = seen.results[0];
    ASSERT_TRUE(r.accepted);
    EXPECT_NEAR(r.speed, 7.5, 0.15);
    EXPECT_EQ(r.speedUnit, " m/s");
    EXPECT_TRUE(r.alerts.empty());
    EXPECT_TRUE(view().speedShown);
    EXPECT_EQ(view().speedText, formatSpeed(r.speed).text);
    EXPECT_TRUE(view().resultButtons);
    if (c.mode == 2) {
        EXPECT_FALSE(r.resultDict);
        EXPECT_TRUE(defaults.object(kMidPosKey).has_value());  // the points' middle for the size tool
        EXPECT_FALSE(view().resultsShown);                      // no track to show
    } else {
        ASSERT_TRUE(r.resultDict);
        EXPECT_FLOAT_EQ(r.resultDict->speed, r.speed);
        EXPECT_EQ(a.resultsHandover().resultDict, *r.resultDict);
        EXPECT_EQ(a.resultsHandover().blobArray.size(), a.blobArray().size());
        EXPECT_TRUE(view().resultsShown);
        EXPECT_FALSE(view().track.dots.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, VideoAnalysisModes,
                         ::testing::Values(ModeCase{"object", 0, videotest::Shape::box, 48},
                                           ModeCase{"blob", 1, videotest::Shape::disc, 24},
                                           ModeCase{"points", 2, videotest::Shape::disc, 48}),
                         [](const auto& info) { return std::string(info.param.name); });

// The object tracker's presses, from the opened movie to a result, a new distance and RESET, as
// the screen shows each state.
TEST_F(VideoAnalysisTest, TheObjectTrackersStatesFromInPointToReset) {
    setMode(0);
    const videotest::SpeedClip clip = crossing(videotest::Shape::box, 48);
    VideoAnalysis& a = open(videotest::clipFile(clip));
    ASSERT_TRUE(a.isLoaded());
    EXPECT_EQ(view().sliderMaximum, 240);
    EXPECT_EQ(view().sliderValue, 120);
    EXPECT_EQ(view().pointTitle, "SET IN POINT");
    EXPECT_EQ(view().trackRect, startTrackRect(FrameSize{}));
    EXPECT_TRUE(view().trackRectShown);
    EXPECT_TRUE(view().trackRectMovable);
    EXPECT_FALSE(view().resultButtons);
    EXPECT_FALSE(view().speedShown);
    EXPECT_GE(seen.pictures, 1);

    // In point: the rectangle stays where it is for the tracker.
    a.seekTo(0.1);
    EXPECT_EQ(view().sliderValue, 24);
    a.dragTrackRect(on(clip, 0.1));
    const FrameRect marked = view().trackRect;
    a.setPoint();
    EXPECT_TRUE(a.points().hasIn);
    EXPECT_EQ(view().pointTitle, "START TRACKING");
    EXPECT_FALSE(view().trackRectMovable);
    a.dragTrackRect(on(clip, 0.5));
    EXPECT_EQ(view().trackRect, marked);

    // Start: the run goes from the in point; STOP is offered while it runs.
    a.seekTo(0.8);
    a.setPoint();
    EXPECT_TRUE(a.isTracking());
    EXPECT_TRUE(view().resultButtons);
    EXPECT_EQ(view().resetTitle, "STOP");
    EXPECT_DOUBLE_EQ(a.currentTime(), 0.1);
    a.setPoint();  // one run at a time
    ASSERT_TRUE(waitForResult());
    EXPECT_FALSE(a.isTracking());
    ASSERT_TRUE(seen.results[0].accepted);
    EXPECT_EQ(view().resetTitle, "RESET");
    EXPECT_TRUE(view().resultsShown);
    EXPECT_TRUE(view().speedShown);
    EXPECT_EQ(view().speedUnit, " m/s");
    EXPECT_FALSE(view().track.dots.empty());

    // Twice the distance: the same track gives twice the speed, with no new run.
    const float first = a.resultDict().speed;
    defaults.set(kit::kDistDictKey, store::Value(kit::distDictNumber(20, 0, 0)));
    a.applySettings();
    EXPECT_FALSE(a.isTracking());
    EXPECT_NEAR(a.resultDict().speed, 2 * first, 1e-3);
    EXPECT_EQ(view().speedText, formatSpeed(a.resultDict().speed).text);

    // RESET: back at the in frame with the opened movie's buttons and rectangle.
    a.resetPoints();
    EXPECT_FALSE(a.points().hasIn);
    EXPECT_TRUE(a.blobArray().empty());
    EXPECT_DOUBLE_EQ(a.currentTime(), 0.1);
    EXPECT_EQ(view().pointTitle, "SET IN POINT");
    EXPECT_FALSE(view().resultButtons);
    EXPECT_FALSE(view().resultsShown);
    EXPECT_EQ(view().trackRect, startTrackRect(FrameSize{}));
    EXPECT_TRUE(view().trackRectMovable);
    EXPECT_TRUE(view().track.dots.empty());
    EXPECT_EQ(view().speedText, kit::deciMal(0, 1));
    EXPECT_FALSE(view().speedFigures);
    EXPECT_EQ(seen.results.size(), 1u);
}

// A confidence and a distance changed in one visit to the settings: in the modes without the
// object tracker nothing runs again, and the shown speed and the result follow the new distance.
TEST_F(VideoAnalysisTest, ANewDistanceCountsAlsoWithANewConfidence) {
    for (const int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        setMode(mode);
        defaults.set(kit::kDistDictKey, store::Value(kit::distDictNumber(10, 0, 0)));
        seen = {};
        const videotest::SpeedClip clip = crossing();
        VideoAnalysis& a = open(videotest::clipFile(clip));
        measure(a, clip, 0.1, 0.8);
        ASSERT_TRUE(waitForResult());
        ASSERT_TRUE(seen.results[0].accepted);
        const float first = seen.results[0].speed;
        EXPECT_NEAR(first, 7.5, 0.15);

        setMode(mode, 3);
        defaults.set(kit::kDistDictKey, store::Value(kit::distDictNumber(20, 0, 0)));
        a.applySettings();
        EXPECT_FALSE(a.isTracking());
        EXPECT_EQ(view().speedText, formatSpeed(2 * first).text);
        if (mode == 1) {
            EXPECT_NEAR(a.resultDict().speed, 2 * first, 1e-3);
            EXPECT_NEAR(a.resultDict().distCorr, 20.0f / 1280, 1e-7);
        }
    }
}

// A movie's view angle is the one kept with it, not the last camera's "currFOV"; the analysis says
// it to the other screens through "currFOV", and SAVE copies it along. A movie that keeps none is
// taken to have the camera's, says so, and its copy keeps none either.
TEST_F(VideoAnalysisTest, TheMoviesViewAngleGoesWithItAndItsCopy) {
    setMode(2);
    const fs::path recorded = dir / "tmp" / kRecordingFile;
    fs::copy_file(videotest::clipFile(crossing()), recorded);
    ASSERT_TRUE(writeMovieViewAngle(recorded, 64));
    defaults.set(kCurrFovKey, store::Value(static_cast<float>(kit::fovFactor(60, 1))));  // another camera's
    VideoAnalysis& a = open(recorded);
    EXPECT_DOUBLE_EQ(a.viewAngle(), 64);
    EXPECT_TRUE(view().viewAngleKnown);
    EXPECT_EQ(view().viewAngle, "64.0\u00b0");
    EXPECT_FLOAT_EQ(defaults.floatValue(kCurrFovKey), static_cast<float>(kit::fovFactor(64, 1)));
    a.saveVideo();
    ASSERT_TRUE(runUntil([&] { return !a.isSaving(); }));
    const fs::path folder = dir / "documents" / kSavedVideoFolder;
    EXPECT_EQ(readMovieViewAngle(folder / "video01.mov"), 64.0);

    const fs::path unknown = dir / "tmp" / "imported.mov";
    fs::copy_file(videotest::clipFile(crossing()), unknown);
    VideoAnalysis& b = open(unknown);
    EXPECT_DOUBLE_EQ(b.viewAngle(), kit::viewAngleOf(1));
    EXPECT_FALSE(view().viewAngleKnown);
    b.saveVideo();
    ASSERT_TRUE(runUntil([&] { return !b.isSaving(); }));
    EXPECT_TRUE(fs::exists(folder / "video02.mov"));
    EXPECT_FALSE(readMovieViewAngle(folder / "video02.mov"));
    EXPECT_FALSE(b.setViewAngle(180));
    EXPECT_TRUE(b.setViewAngle(50));
    EXPECT_TRUE(view().viewAngleKnown);
    EXPECT_EQ(readMovieViewAngle(unknown), 50.0);
}

// The points are set with the rectangle the user sees: sized (no drag), then dragged.
TEST_F(VideoAnalysisTest, ThePointsTakeTheRectangleAsTheUserLeftIt) {
    setMode(1);
    const videotest::SpeedClip clip = crossing();
    VideoAnalysis& a = open(videotest::clipFile(clip));
    a.seekTo(0.1);
    const FrameRect start = view().trackRect;
    a.trackRectEdited({start.x, start.y, 50, 2}, false);  // the wheel, far below the smallest side
    EXPECT_EQ(view().trackRect.w, 50);
    EXPECT_EQ(view().trackRect.h, kMinRectSide);
    EXPECT_FALSE(a.pointset());
    a.setPoint();  // sized but never dragged: no in point
    EXPECT_FALSE(a.points().hasIn);
    ASSERT_EQ(seen.alerts.size(), 1u);
    EXPECT_EQ(seen.alerts[0].title, "Not a valid in point");
    EXPECT_TRUE(seen.alerts[0].answeredWithOk);

    const FrameRect moved{clip.xAt(0.1) - 25, clip.y - 4, 50, 8};
    a.trackRectEdited(moved, true);
    EXPECT_TRUE(a.pointset());
    a.setPoint();
    ASSERT_TRUE(a.points().hasIn);
    EXPECT_EQ(a.points().startW, 50);
    EXPECT_EQ(a.points().startX, static_cast<int>(moved.centreX()));
    EXPECT_EQ(a.points().startY, static_cast<int>(moved.centreY()));
    EXPECT_FALSE(a.pointset());  // the out point needs a drag of its own
    EXPECT_EQ(view().pointTitle, "SET OUT POINT");

    // Dragged past the frame's edge, the centre stays on it.
    a.trackRectEdited({5000, -300, 50, 8}, true);
    EXPECT_EQ(view().trackRect.centreX(), kFrameWidth);
    EXPECT_EQ(view().trackRect.centreY(), 0);
}

// The line that tells a new user what to do: the tracker by its name, how to find the frame, drag
// and size the rectangle, and the press each step waits for.
TEST_F(VideoAnalysisTest, TheHintSaysWhatToDoAtEachStep) {
    struct Case {
        int mode;
        const char* tracker;
        const char* next;   // the press after the in point
        const char* drag;   // where the rectangle goes
    } cases[] = {{0, "Vision: ", "START TRACKING", "around it"},
                 {1, "Original: ", "SET OUT POINT", "onto its middle"},
                 {2, "None: ", "SET OUT POINT", "onto its middle"}};
    const videotest::SpeedClip clip = crossing(videotest::Shape::box, 48);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        setMode(c.mode);
        seen = {};
        VideoAnalysis& a = open(videotest::clipFile(clip));
        auto says = [&](const char* words) { return view().hint.find(words) != std::string::npos; };
        EXPECT_EQ(view().hint.rfind(c.tracker, 0), 0u) << view().hint;
        for (const char* words : {"\u2190 \u2192 keys", c.drag, "wheel (Shift: width, Ctrl: height)", "SET IN POINT"})
            EXPECT_TRUE(says(words)) << words << " in " << view().hint;

        measure(a, clip, 0.1, 0.8);
        if (c.mode == 0) {
            EXPECT_TRUE(a.isTracking());
            EXPECT_TRUE(says("STOP")) << view().hint;
        }
        ASSERT_TRUE(waitForResult());
        EXPECT_TRUE(says("measured") && says("RESET")) << view().hint;
        EXPECT_EQ(says("RESULTS"), c.mode != 2) << view().hint;

        a.resetPoints();
        EXPECT_TRUE(says("SET IN POINT")) << view().hint;
        a.seekTo(0.1);
        a.dragTrackRect(on(clip, 0.1));
        a.setPoint();
        EXPECT_EQ(view().hint.rfind(c.tracker, 0), 0u) << view().hint;
        EXPECT_TRUE(says(c.next)) << view().hint;
        // Every line the screen shows is one line.
        for (const AnalysisView& v : seen.views) EXPECT_EQ(v.hint.find('\n'), std::string::npos);
    }
}

// The points of a measurement are kept with the movie: opened again, the in point is set and the
// player waits on the out point's frame, so that one press measures the same again. RESET then
// starts afresh; a new angle set for the movie keeps them.
TEST_F(VideoAnalysisTest, ThePointsAreSetAgainWhenTheMovieIsOpenedAgain) {
    keepPoints = true;
    const videotest::SpeedClip clip = crossing(videotest::Shape::box, 48);
    for (const int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        setMode(mode);
        const fs::path movie = dir / ("kept" + std::to_string(mode) + ".mov");
        fs::copy_file(videotest::clipFile(clip), movie);
        seen = {};
        VideoAnalysis& first = open(movie);
        measure(first, clip, 0.1, 0.8);
        ASSERT_TRUE(waitForResult());
        ASSERT_TRUE(seen.results[0].accepted);
        const float speed = seen.results[0].speed;
        const AnalysisPoints marked = first.points();
        ASSERT_TRUE(first.setViewAngle(first.viewAngle()));  // the angle written again keeps them
        if (mode == 2) {  // SAVE copies them along with the movie
            first.saveVideo();
            ASSERT_TRUE(runUntil([&] { return !first.isSaving(); }));
            const auto copied = readMoviePoints(dir / "documents" / kSavedVideoFolder / "video01.mov", 1, FrameSize{});
            ASSERT_TRUE(copied);
            EXPECT_EQ(copied, readMoviePoints(movie, 1, FrameSize{}));
        }

        seen = {};
        VideoAnalysis& again = open(movie);
        EXPECT_TRUE(again.points().hasIn);
        EXPECT_DOUBLE_EQ(again.points().inTime, marked.inTime);
        EXPECT_EQ(again.points().startX, marked.startX);
        EXPECT_EQ(again.points().bBox, marked.bBox);
        EXPECT_DOUBLE_EQ(again.currentTime(), 0.8);
        EXPECT_EQ(view().pointTitle, mode == 0 ? "START TRACKING" : "SET OUT POINT");
        EXPECT_NE(view().hint.find("last visit"), std::string::npos) << view().hint;
        EXPECT_TRUE(seen.alerts.empty());
        again.setPoint();
        ASSERT_TRUE(waitForResult());
        ASSERT_TRUE(seen.results[0].accepted);
        EXPECT_FLOAT_EQ(seen.results[0].speed, speed);

        again.resetPoints();
        EXPECT_FALSE(again.points().hasIn);
        EXPECT_EQ(view().hint.find("last visit"), std::string::npos);
    }

    // Without keeping (the replay), a movie opens as it always did.
    keepPoints = false;
    setMode(2);
    VideoAnalysis& plain = open(dir / "kept2.mov");
    EXPECT_FALSE(plain.points().hasIn);
    EXPECT_DOUBLE_EQ(plain.currentTime(), 0.5);
}

// The player moves by itself while the object tracker runs and when a run ends: the slider follows
// it, so that it always shows the frame on screen.
TEST_F(VideoAnalysisTest, TheSliderShowsTheFrameOnScreenAfterARun) {
    const videotest::SpeedClip clip = crossing(videotest::Shape::box, 48);
    for (const int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        setMode(mode);
        seen = {};
        VideoAnalysis& a = open(videotest::clipFile(clip));
        measure(a, clip, 0.1, 0.8);
        ASSERT_TRUE(waitForResult());
        EXPECT_EQ(view().sliderValue, std::lround(a.currentTime() * 240)) << a.currentTime();
    }
}

// SAVE pressed before measuring: the points measured afterwards, and a new view angle, are kept
// with the saved copy too, which the user opens from the list next time.
TEST_F(VideoAnalysisTest, WhatIsKeptAfterSaveGoesToTheSavedCopyToo) {
    keepPoints = true;
    setMode(2);
    const videotest::SpeedClip clip = crossing();
    const fs::path recorded = dir / "tmp" / kRecordingFile;
    fs::copy_file(videotest::clipFile(clip), recorded);
    ASSERT_TRUE(writeMovieViewAngle(recorded, 64));
    VideoAnalysis& a = open(recorded);
    a.saveVideo();
    ASSERT_TRUE(runUntil([&] { return !a.isSaving(); }));
    const fs::path copy = dir / "documents" / kSavedVideoFolder / "video01.mov";
    ASSERT_TRUE(fs::exists(copy));
    EXPECT_FALSE(readMoviePoints(copy, 1, FrameSize{}));
    measure(a, clip, 0.1, 0.8);
    ASSERT_TRUE(waitForResult());
    ASSERT_TRUE(readMoviePoints(recorded, 1, FrameSize{}));
    EXPECT_EQ(readMoviePoints(copy, 1, FrameSize{}), readMoviePoints(recorded, 1, FrameSize{}));
    ASSERT_TRUE(a.setViewAngle(50));
    EXPECT_EQ(readMovieViewAngle(copy), 50.0);

    VideoAnalysis& saved = open(copy);
    EXPECT_TRUE(saved.points().hasIn);
    EXPECT_DOUBLE_EQ(saved.currentTime(), 0.8);
    EXPECT_DOUBLE_EQ(saved.viewAngle(), 50);
}

// Kept points that do not fit the movie are not set: it opens in its middle, ready for new ones.
TEST_F(VideoAnalysisTest, KeptPointsBeyondTheMovieAreIgnored) {
    keepPoints = true;
    setMode(1);
    const fs::path movie = dir / "stale.mov";
    fs::copy_file(videotest::clipFile(crossing()), movie);
    ASSERT_TRUE(writeMoviePoints(movie, {{0.1, {100, 300, 40, 40}}, MarkedPoint{4.0, {800, 300, 40, 40}}}));
    VideoAnalysis& a = open(movie);
    EXPECT_FALSE(a.points().hasIn);
    EXPECT_DOUBLE_EQ(a.currentTime(), 0.5);
    EXPECT_EQ(view().pointTitle, "SET IN POINT");
    EXPECT_TRUE(seen.alerts.empty());
}

TEST_F(VideoAnalysisTest, AMovieItCannotStepThroughIsReportedWithItsReason) {
    std::ofstream(dir / "junk.mov") << "this is not a movie";
    fixtures::writeSoundOnlyMovie((dir / "sound.mov").string());
    for (const char* name : {"junk.mov", "missing.mov", "sound.mov"}) {
        SCOPED_TRACE(name);
        seen = {};
        VideoAnalysis& a = open(dir / name);
        EXPECT_FALSE(a.isLoaded());
        ASSERT_EQ(seen.refusals.size(), 1u);
        EXPECT_FALSE(seen.refusals[0].empty());
        EXPECT_EQ(seen.pictures, 0);
        EXPECT_FALSE(view().trackRectShown);
        // Nothing the user does reaches a movie.
        a.seekTo(0.1);
        a.steppaVideo(1);
        a.dragTrackRect({100, 100, 50, 50});
        a.setPoint();
        EXPECT_FALSE(a.points().hasIn);
        EXPECT_FALSE(a.isTracking());
        EXPECT_TRUE(seen.results.empty());
        EXPECT_TRUE(seen.alerts.empty());
    }
}

// Clips of known speed marked as a user marks them (the rectangle round the object on the in and out
// frames), as the video sweep measures them: each mode's speed is right within its tolerance. The
// blob tracker's first entries once sat elsewhere on the object than the rest (up to +11 % on these),
// the last one was searched round the out point as the user roughly marked it (+3.7 % with the
// rectangle 40 px off the ball), and the points took their time from the frame before the marked one
// (-1.9 % over 60 frames at 240 fps, -4.5 % over 21 frames at 120 fps).
struct KnownSpeedCase {
    const char* name;
    int mode;
    double rate, speed, startX, y;  // frames per second, pixels per second, the object at time 0
    int size;
    videotest::Shape shape;
    unsigned seed;
    int inFrame, outFrame;
    double side;       // the rectangle the user draws round the object
    double tolerance;  // part of the speed
    double inOffset = 0, outOffset = 0;  // the rectangle this far along x off the object's centre
    int width = 1280, height = 720;      // the movie's picture
    double filmedRate = 0;               // a slow-motion movie: the rate it was filmed at
    // A busy scene (as the video sweep's busy clips): colour noise, posts and a dark band, the
    // ball dark with a light seam, sensor noise, a 4 ms exposure and H.264.
    bool busy = false;
};

void PrintTo(const KnownSpeedCase& c, std::ostream* os) { *os << c.name; }

class KnownSpeeds : public VideoAnalysisTest, public ::testing::WithParamInterface<KnownSpeedCase> {};

TEST_P(KnownSpeeds, AreMeasuredWithinTheirTolerance) {
    const KnownSpeedCase& c = GetParam();
    videotest::SpeedClip clip;
    clip.rate = c.rate;
    clip.speed = c.speed;
    clip.startX = c.startX;
    clip.y = c.y;
    clip.size = c.size;
    clip.shape = c.shape;
    clip.seed = c.seed;
    clip.seconds = c.outFrame / c.rate + 0.25;
    clip.width = c.width;
    clip.height = c.height;
    if (c.busy) {
        clip.busy = true;
        clip.sceneSeed = int(c.seed);
        clip.posts = 5;
        clip.exposure = 0.004;
        clip.h264 = true;
        clip.quality = 76;
    }
    setMode(c.mode);
    VideoAnalysis& a = open(videotest::clipFile(clip));
    ASSERT_TRUE(a.isLoaded());
    EXPECT_EQ(a.frameSize(), (FrameSize{c.width, c.height}));
    if (c.filmedRate > 0) {
        ASSERT_TRUE(a.setCaptureRate(c.filmedRate));
    }
    const auto mark = [&](int frame, double offset) {
        const double t = frame / c.rate;
        a.seekTo(t);
        a.dragTrackRect({clip.xAt(t) + offset - c.side / 2, clip.y - c.side / 2, c.side, c.side});
        a.setPoint();
    };
    mark(c.inFrame, c.inOffset);
    mark(c.outFrame, c.outOffset);
    ASSERT_TRUE(waitForResult());
    const AnalysisResult& r = seen.results[0];
    ASSERT_TRUE(r.accepted) << r.refusal;
    EXPECT_TRUE(r.refusal.empty());
    // m/s at 10 m, where the picture's width is 10 m; a slow-motion movie's second is shorter.
    const double expected = std::abs(c.speed) * 10 / c.width * (c.filmedRate > 0 ? c.filmedRate / c.rate : 1);
    EXPECT_NEAR(r.speed, expected, c.tolerance * expected) << (r.speed / expected - 1) * 100 << " %";
}

// The points' centres are whole pixels over 500 px and more: 0.5 %.
INSTANTIATE_TEST_SUITE_P(
    Clips, KnownSpeeds,
    ::testing::Values(
        KnownSpeedCase{"blobBoxWiderThanItsSteps", 1, 120, -1800, 1337, 337, 110, videotest::Shape::box, 12, 17, 58, 141, 0.02},
        KnownSpeedCase{"blobBoxEntering", 1, 240, 2138, -57, 360, 110, videotest::Shape::box, 518, 13, 73, 128, 0.02},
        KnownSpeedCase{"blobFastBallAtTheLeftEdge", 1, 240, 3000, -57, 360, 110, videotest::Shape::disc, 106, 8, 68, 122, 0.02},
        KnownSpeedCase{"blobMarkedRoughly", 1, 240, 3000, -26, 360, 48, videotest::Shape::disc, 604, 9, 69, 60, 0.02, -40, 0},
        KnownSpeedCase{"pointsOver21Frames", 2, 120, 3600, -26, 492, 48, videotest::Shape::box, 15, 5, 26, 128, 0.005},
        KnownSpeedCase{"pointsOver60Frames", 2, 240, 3000, -14, 360, 24, videotest::Shape::disc, 100, 1, 61, 36, 0.005},
        KnownSpeedCase{"object", 0, 240, 1800, -26, 352, 48, videotest::Shape::box, 27, 26, 131, 90, 0.02},
        KnownSpeedCase{"object1920x1080", 0, 120, 2400, 100, 540, 72, videotest::Shape::box, 28, 6, 60, 96, 0.02, 0, 0, 1920, 1080},
        KnownSpeedCase{"blob1920x1080", 1, 120, 2400, 100, 540, 48, videotest::Shape::disc, 29, 6, 60, 72, 0.02, 0, 0, 1920, 1080},
        KnownSpeedCase{"blob640x480", 1, 120, 900, 30, 300, 24, videotest::Shape::disc, 30, 6, 50, 36, 0.02, 0, 0, 640, 480},
        KnownSpeedCase{"object320x240", 0, 120, 300, 20, 120, 20, videotest::Shape::box, 31, 6, 60, 30, 0.02, 0, 0, 320, 240},
        KnownSpeedCase{"object656x480", 0, 120, 700, 40, 200, 32, videotest::Shape::box, 32, 6, 60, 48, 0.02, 0, 0, 656, 480},
        KnownSpeedCase{"points656x480", 2, 120, 700, 40, 200, 32, videotest::Shape::disc, 33, 6, 60, 48, 0.01, 0, 0, 656, 480},
        KnownSpeedCase{"slowMotionBlob", 1, 29.97, 300, 100, 360, 24, videotest::Shape::disc, 34, 3, 60, 36, 0.02, 0, 0, 1280, 720, 240},
        KnownSpeedCase{"objectLooseOnABusyScene", 0, 120, 900, -57, 324, 110, videotest::Shape::disc, 700, 23, 130, 150,
                       0.02, 0, 0, 1280, 720, 0, true},
        KnownSpeedCase{"objectSteps63PxAFrame", 0, 30, 1890, -14, 360, 24, videotest::Shape::disc, 728, 1, 16, 24, 0.02}),
    [](const auto& info) { return std::string(info.param.name); });

// Movies of other sizes than a recording's and slow-motion movies are measured as they are: the
// view angle spans the movie's own width (the points on a 640 x 480 movie read -50 % when taken as
// on a 1280-pixel frame), and a 240 fps filming stored at 29.97 fps is timed by its filming (it read
// -87 %). A few cheap clips here, the larger ones with the release clips below.
INSTANTIATE_TEST_SUITE_P(
    Sizes, KnownSpeeds,
    ::testing::Values(
        KnownSpeedCase{"points640x480", 2, 120, 600, 40, 240, 24, videotest::Shape::disc, 3, 6, 48, 36, 0.01, 0, 0, 640, 480},
        KnownSpeedCase{"object640x480", 0, 120, 600, 40, 240, 32, videotest::Shape::box, 4, 6, 48, 48, 0.02, 0, 0, 640, 480},
        KnownSpeedCase{"blob320x240", 1, 120, 300, 20, 120, 16, videotest::Shape::disc, 5, 6, 60, 24, 0.02, 0, 0, 320, 240},
        KnownSpeedCase{"slowMotionPoints", 2, 29.97, 300, 100, 360, 24, videotest::Shape::disc, 6, 3, 60, 36, 0.01, 0, 0, 1280, 720, 240},
        KnownSpeedCase{"slowMotionObject", 0, 29.97, 300, 100, 360, 32, videotest::Shape::box, 7, 3, 60, 48, 0.02, 0, 0, 1280, 720, 240}),
    [](const auto& info) { return std::string(info.param.name); });

// The in point typed with fewer digits than its frame's time (0.37083 for 89 / 240 s) is on the
// frame the user saw: the blob tracker compares with the frame before it.
TEST_F(VideoAnalysisTest, AnInPointBetweenTwoFrameTimesIsTheNearerFrame) {
    videotest::SpeedClip clip = videotest::ballEnteringFast();
    setMode(1);
    VideoAnalysis& a = open(videotest::clipFile(clip));
    ASSERT_TRUE(a.isLoaded());
    for (const double typed : {0.37083, 0.3708}) {
        a.seekTo(typed);
        EXPECT_DOUBLE_EQ(a.currentTime(), 89 / 240.0) << typed;
    }
    a.dragTrackRect(on(clip, 89 / 240.0));
    a.setPoint();
    EXPECT_DOUBLE_EQ(a.points().markedInTime, 89 / 240.0);
    EXPECT_DOUBLE_EQ(a.points().inTime, 88 / 240.0);
}

// A run that gives no speed says why: in the result, and in the alert the screen shows. The object
// tracker's box starts over the frame's edge, which stops the run at its first frame.
TEST_F(VideoAnalysisTest, ARefusedSpeedSaysWhy) {
    const videotest::SpeedClip clip = videotest::ballEnteringFast();
    setMode(0);
    VideoAnalysis& a = open(videotest::clipFile(clip));
    ASSERT_TRUE(a.isLoaded());
    const double in = 1 / clip.rate, out = 61 / clip.rate;
    a.seekTo(in);
    a.dragTrackRect({clip.xAt(in) - 18, clip.y - 18, 36, 36});
    a.setPoint();
    a.seekTo(out);
    a.setPoint();
    ASSERT_TRUE(waitForResult());
    const AnalysisResult& r = seen.results[0];
    EXPECT_FALSE(r.accepted);
    EXPECT_EQ(r.refusal, refusalReason(Refusal::tooFewEntries));
    ASSERT_FALSE(seen.alerts.empty());
    EXPECT_EQ(seen.alerts.back().title, kTrackingFailedHead);
    EXPECT_EQ(seen.alerts.back().message.rfind(r.refusal, 0), 0u) << seen.alerts.back().message;
    EXPECT_FALSE(view().speedShown);
    // The hint says what to try, not that it measured (it read "measured. RESULTS shows ...").
    EXPECT_EQ(view().hint.find("measured"), std::string::npos) << view().hint;
    EXPECT_NE(view().hint.find("no speed. RESET and mark again"), std::string::npos) << view().hint;
    EXPECT_NE(view().hint.find("another tracker"), std::string::npos) << view().hint;
}

// SET OUT POINT on a frame that cannot be the out point names the out point and what is missing
// (it said "Not a valid in point"), and RESET goes back to the frame the user marked, however
// often (it went one frame further back each time: the blob tracker's reference frame).
TEST_F(VideoAnalysisTest, TheOutPointsAlertAndResetKeepToWhatTheUserMarked) {
    setMode(1);
    const videotest::SpeedClip clip = crossing();
    VideoAnalysis& a = open(videotest::clipFile(clip));
    const double in = 24 / clip.rate;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        seen.alerts.clear();
        a.seekTo(in);
        const int marked = static_cast<int>(std::lround(a.currentTime() * clip.rate));
        EXPECT_EQ(marked, 24);
        a.dragTrackRect(on(clip, in));
        a.setPoint();
        ASSERT_TRUE(a.points().hasIn);
        a.steppaVideo(1);
        a.steppaVideo(1);
        a.dragTrackRect(on(clip, in + 2 / clip.rate));
        a.setPoint();
        ASSERT_EQ(seen.alerts.size(), 1u);
        EXPECT_EQ(seen.alerts[0].title, "Not a valid out point");
        EXPECT_NE(seen.alerts[0].message.find("too close to the in point"), std::string::npos) << seen.alerts[0].message;
        EXPECT_FALSE(a.points().hasOut);
        a.resetPoints();
        EXPECT_EQ(std::lround(a.currentTime() * clip.rate), 24) << "RESET shows the marked frame";
        EXPECT_EQ(view().sliderValue, 24);
    }
}

// The frame rate a movie was filmed at is kept with it: the view says it, the settings screen
// finds it in "captureFPS", and opened again the movie is measured with it.
TEST_F(VideoAnalysisTest, TheFilmingRateGoesWithTheMovie) {
    setMode(2);
    videotest::SpeedClip clip = crossing();
    clip.rate = 29.97;
    clip.speed = 300;
    clip.seconds = 2.2;
    const fs::path movie = dir / "slow.mov";
    fs::copy_file(videotest::clipFile(clip), movie);
    VideoAnalysis& a = open(movie);
    EXPECT_NEAR(a.captureRate(), 29.97, 1e-3);  // none kept: the rate it plays at
    EXPECT_FALSE(view().slowMotion);
    measure(a, clip, 0.1, 2.0);
    ASSERT_EQ(seen.results.size(), 1u);
    const float moviePaced = seen.results[0].speed;
    EXPECT_NEAR(moviePaced, 300 * 10 / 1280.0, 0.01);

    // Changed in the settings: the same points give the filming's speed.
    defaults.set(kCaptureFpsKey, store::Value(240.0f));
    a.applySettings();
    ASSERT_EQ(seen.results.size(), 2u);
    EXPECT_NEAR(seen.results[1].speed / moviePaced, 240 / 29.97, 1e-3);
    EXPECT_EQ(view().captureRate, "240 fps");
    EXPECT_TRUE(view().slowMotion);
    EXPECT_EQ(readMovieCaptureRate(movie), 240.0);
    // The points stay on the movie's timeline.
    EXPECT_NEAR(a.points().outTime, 2.0, 1 / clip.rate);

    VideoAnalysis& again = open(movie);
    EXPECT_EQ(again.captureRate(), 240.0);
    EXPECT_EQ(defaults.floatValue(kCaptureFpsKey), 240.0f);
    EXPECT_FALSE(again.setCaptureRate(0));
}

// A movie whose picture is too small to follow anything across, or whose frames all say one time,
// is refused when it is opened, with that reason.
TEST_F(VideoAnalysisTest, AMovieThatCannotBeMeasuredIsRefusedWhenOpened) {
    fixtures::writeSizedMovie((dir / "tiny.mov").string(), 16, 16, 10, fixtures::Subsampling::yuv420);
    fixtures::writeSizedMovie((dir / "still.mkv").string(), 64, 64, 10, fixtures::Subsampling::yuv420,
                              {.times = std::vector<double>(10, 0.0)});
    const struct {
        const char* file;
        const char* says;
    } cases[] = {
        {"tiny.mov", "16 x 16 pixels, too small"},
        {"still.mkv", "The movie's frames carry no usable times: every frame says 0 s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        seen = {};
        VideoAnalysis& a = open(dir / c.file);
        EXPECT_FALSE(a.isLoaded());
        ASSERT_EQ(seen.refusals.size(), 1u);
        EXPECT_NE(seen.refusals[0].find(c.says), std::string::npos) << seen.refusals[0];
    }
}

// A movie cut short opens with a word on where its frames stop; a speed measured on the frames
// before the cut stands.
TEST_F(VideoAnalysisTest, AMovieCutShortSaysWhereItEndsAndIsMeasuredBeforeIt) {
    const fs::path whole = dir / "whole.mov", cut = dir / "cut.mov";
    fixtures::writeSizedMovie(whole.string(), 320, 240, 60, fixtures::Subsampling::yuv420, {.times = {}, .indexFirst = true});
    fs::copy_file(whole, cut);
    fs::resize_file(cut, fs::file_size(whole) / 2);
    setMode(2);
    VideoAnalysis& a = open(cut);
    ASSERT_TRUE(a.isLoaded()) << (seen.refusals.empty() ? "" : seen.refusals[0]);
    ASSERT_EQ(seen.alerts.size(), 1u);
    EXPECT_EQ(seen.alerts[0].title, "The movie ends early");
    EXPECT_EQ(seen.alerts[0].message.rfind("The movie ends early: its frames stop at 0.9", 0), 0u) << seen.alerts[0].message;
    EXPECT_NE(seen.alerts[0].message.find("lasts until 2.00 s. The frames before that can be measured"),
              std::string::npos) << seen.alerts[0].message;
    for (const auto& [t, x] : {std::pair{0.2, 40.0}, std::pair{0.9, 220.0}}) {
        a.seekTo(t);
        a.dragTrackRect({x, 100, 40, 40});
        a.setPoint();
    }
    ASSERT_EQ(seen.results.size(), 1u);
    EXPECT_TRUE(seen.results[0].accepted) << seen.results[0].refusal;
    EXPECT_EQ(seen.alerts.size(), 1u);
}

}  // namespace
}  // namespace video
