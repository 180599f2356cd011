// The tracking core, driven by synthetic frames, scripted detectors and the manual main queue.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>

#include "kit/line_fit.h"
#include "live/live_tracker.h"
#include "live/speed_fit.h"
#include "live/track_geometry.h"
#include "platform/core/log.h"
#include "platform/dispatch/manual_main_queue.h"
#include "synthetic_scene.h"

namespace {

using namespace live;
using livetest::gridBox;
using livetest::PixelBox;
using livetest::sceneFrame;

// ---- geometry ----

TEST(TrackGeometryTest, ObjectModePredictionSitsOnTheDetectorGrid) {
    // Fewer than 3 points: the centre moves 10 m/s at 10 m, one frame width per second.
    struct Case {
        bool fromRight;
        double computedLeft;
        double expectedX;
        bool outside;
    } cases[] = {
        {false, 0.3, 9.0 / 32, false},   {true, -0.02, 0, false}, {true, -0.04, 0, true},
        {false, 0.64, 0.625, false},     {false, 0.66, 0.625, true}, {true, 0.3, 9.0 / 32, false},
    };
    for (const auto& c : cases) {
        const double elapsed = c.fromRight ? 1 - 0.1875 - c.computedLeft : c.computedLeft + 0.1875;
        auto p = predictCropFor({}, trackingMode::object, c.fromRight, 10, elapsed);
        EXPECT_NEAR(p.crop.x, c.expectedX, 1e-12) << c.computedLeft;
        EXPECT_EQ(p.outside, c.outside) << c.computedLeft;
        EXPECT_DOUBLE_EQ(p.crop.width, 0.375);
        EXPECT_DOUBLE_EQ(p.crop.y, 0.15);
    }
    // Car mode is not put on the grid.
    EXPECT_NEAR(predictCropFor({}, trackingMode::car, false, 10, 0.55).crop.x, 0.3, 1e-12);
}

TEST(TrackGeometryTest, PredictionThatIsNoNumberLeavesTheFrame) {
    for (bool fromRight : {false, true}) {
        auto p = predictCropFor({}, trackingMode::human, fromRight, 0, 0);  // 0 / 0
        EXPECT_TRUE(p.outside);
        EXPECT_TRUE(std::isfinite(p.crop.x));
        EXPECT_TRUE(predictCropFor({}, trackingMode::human, fromRight, 0, 0.1).outside);
    }
    std::vector<TrackPoint> sameTime(3);  // three points at one time: no line
    EXPECT_TRUE(predictCropFor(sameTime, trackingMode::car, false, 10, 1).outside);
}

TEST(TrackGeometryTest, PredictionFollowsTheFittedLine) {
    std::vector<TrackPoint> pts;
    for (int i = 0; i < 4; ++i) {
        TrackPoint p;
        p.time = 0.1 * i;
        p.crop = {0, 0.1, 0.5, 0.8};
        p.box = {0.2 * i, 0.2, 0.1, 0.5};  // positions 0.025 + 0.1 i
        pts.push_back(p);
    }
    auto p = predictCropFor(pts, trackingMode::car, false, 10, 0.5);
    EXPECT_NEAR(p.crop.x, 0.525 - 0.25, 1e-12);
}

TEST(TrackGeometryTest, FarEdge) {
    const Rect farRight{0.625, 0.15, 0.375, 0.7}, farLeft{0, 0.15, 0.375, 0.7};
    EXPECT_TRUE(reachesFarEdge(farRight, 10.0 / 12, false));
    EXPECT_FALSE(reachesFarEdge(farRight, 9.0 / 12, false));
    EXPECT_TRUE(reachesFarEdge(farLeft, 1.0 / 12, true));
    EXPECT_FALSE(reachesFarEdge(farLeft, 2.0 / 12, true));
}

// ---- the tracker ----

class ScriptedModel : public vision::ObjectDetector {
public:
    bool available() const override { return isAvailable; }
    std::string loadError() const override { return isAvailable ? "" : "no model"; }
    std::function<vision::Detection(double time, const vision::PixelRect&)> script;
    std::vector<vision::PixelRect> crops;
    bool isAvailable = true;

private:
    vision::Detection run(const image::Frame& frame, const vision::PixelRect& crop,
                          const vision::DetectionThresholds&) override {
        crops.push_back(crop);
        return script ? script(frame.time(), crop) : vision::Detection{};
    }
};

class ScriptedHuman : public vision::HumanDetector {
public:
    bool available() const override { return true; }
    std::function<vision::Detection(double time)> script;

private:
    vision::Detection run(const image::Frame& frame, const vision::PixelRect&) override {
        return script ? script(frame.time()) : vision::Detection{};
    }
};

vision::Detection carAt(std::vector<std::pair<std::string, float>> labels, vision::NormalizedRect box = {0.4, 0.3, 0.2, 0.3}) {
    vision::Observation o;
    for (auto& [id, conf] : labels) o.labels.push_back({id, conf});
    o.boundingBox = box;
    o.confidence = labels.empty() ? 0 : labels.front().second;
    return {{o}, ""};
}

vision::Detection humanAt(float conf) {
    vision::Observation o;
    o.boundingBox = {0.3, 0.1, 0.4, 0.8};
    o.confidence = conf;
    return {{o}, ""};
}

class TrackerTest : public testing::Test {
protected:
    void make(TrackerConfig config, int maxInFlight = 2) {
        config_ = config;
        TrackerServices s;
        s.main = &main;
        s.detectQueue = [this](std::function<void()> fn) { detectTasks.push_back(std::move(fn)); };
        s.globalQueue = [](std::function<void()> fn) { fn(); };
        s.model = model;
        s.human = human;
        s.maxInFlight = maxInFlight;
        TrackerOutputs o;
        o.finishTracking = [this](const FinishedTrack& t) { finished.push_back(t); };
        o.flashZone = [this](bool right) { flashes.push_back(right); };
        o.unflashZones = [this] { ++unflashes; };
        o.hideZones = [this] { ++hides; };
        o.adjustExposure = [this] { ++exposures; };
        o.writeMidFrame = [this](const image::FramePtr& f) {
            ++midFrames;
            midFrame = f;
        };
        tracker = std::make_unique<LiveTracker>(s, o);
        tracker->configure(config);
    }
    void feed(const image::FramePtr& f) {
        tracker->frame(f);
        main.runDue();
    }
    // Runs the oldest detect-queue task.
    void runNextTask() {
        ASSERT_FALSE(detectTasks.empty());
        auto task = std::move(detectTasks.front());
        detectTasks.pop_front();
        task();
        main.runDue();
    }
    void drain() {
        while (!detectTasks.empty()) runNextTask();
    }
    // Object mode: still frames until the detector can report and the next frame searches the
    // given side.
    void warmUpObject(double& t, bool nextSideRight) {
        for (int i = 0; i < 11; ++i) feed(sceneFrame(t += 1.0 / 30));
        if (tracker->currentTrack().fromRight == nextSideRight) feed(sceneFrame(t += 1.0 / 30));
    }

    dispatch::ManualMainQueue main;
    std::deque<std::function<void()>> detectTasks;
    std::shared_ptr<ScriptedModel> model = std::make_shared<ScriptedModel>();
    std::shared_ptr<ScriptedHuman> human = std::make_shared<ScriptedHuman>();
    std::unique_ptr<LiveTracker> tracker;
    TrackerConfig config_;
    std::vector<FinishedTrack> finished;
    std::vector<bool> flashes;
    int unflashes = 0, hides = 0, exposures = 0, midFrames = 0;
    image::FramePtr midFrame;  // the last one written
};

// A synthetic object crossing the frame at a known speed, through detection, tracking and fit.
TEST_F(TrackerTest, ObjectCrossingGivesItsSpeed) {
    struct Case {
        const char* name;
        double metresPerSecond;
        bool fromRight;
        double fps;
    } cases[] = {
        {"left to right, 10 m/s", 10, false, 30},
        {"right to left, 10 m/s", 10, true, 30},
        {"left to right, 6 m/s at 25 fps", 6, false, 25},
        {"right to left, 14 m/s", 14, true, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const double distance = 10, camFov = 1.4;  // 14 m of path across the picture
        const double pixelsPerSecond = c.metresPerSecond / (distance * camFov) * 1280;
        make({trackingMode::object, distance, true, false});
        finished.clear();
        tracker->startMeasurement();
        const int width = 200;
        double t = 0;
        for (int i = 0; i < 400 && finished.empty(); ++i) {
            t = i / c.fps;
            const double travelled = -400 + pixelsPerSecond * t;  // leading edge, from the entry side
            const int lead = static_cast<int>(std::lround(c.fromRight ? 1280 - travelled : travelled));
            PixelBox box = c.fromRight ? PixelBox{lead, 210, lead + width, 510} : PixelBox{lead - width, 210, lead, 510};
            feed(sceneFrame(t, {box}));
        }
        ASSERT_EQ(finished.size(), 1u);
        const FinishedTrack& track = finished[0];
        EXPECT_EQ(track.fromRight, c.fromRight);
        EXPECT_TRUE(track.midSnap);
        EXPECT_EQ(midFrames, 1);
        midFrames = 0;
        EXPECT_GE(track.points.size(), 10u);
        for (size_t i = 1; i < track.points.size(); ++i) EXPECT_GT(track.points[i].time, track.points[i - 1].time);
        EXPECT_FALSE(tracker->isTracking());

        SpeedInput in;
        in.track = &track;
        in.distance = distance;
        in.camFov = camFov;
        auto result = computeSpeed(in, [](int, double v) { return std::to_string(v); });
        ASSERT_TRUE(result);
        EXPECT_NEAR(result->speed, c.metresPerSecond, 0.02 * c.metresPerSecond);

        // Idle frames search both sides in turn; the track keeps the side it came from, so looking
        // at it again (after the settings) gives the same speed, never its mirror image.
        for (int i = 0; i < 3; ++i) feed(sceneFrame(t += 1 / c.fps));
        EXPECT_EQ(tracker->currentTrack().fromRight, c.fromRight);
    }
}

// A narrower picture between black bars is searched spread over the frame's width, as a 16:9 one
// fills it: the track crosses the whole picture, its points are where the object's edge was in
// the frame, its speed is right, and the mid frame is the camera's own.
TEST_F(TrackerTest, ObjectCrossingANarrowerPicture) {
    struct Case {
        const char* name;
        int bar;  // each side, pixels
        double metresPerSecond;
        bool fromRight;
    } cases[] = {
        {"upright, left to right", 438, 3, false},
        {"upright, right to left", 438, 5, true},
        {"4:3, right to left", 160, 8, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const double distance = 10, camFov = 1.4;  // 14 m of path across the frame
        const double pixelsPerSecond = c.metresPerSecond / (distance * camFov) * 1280;
        const int left = c.bar, right = 1280 - c.bar, width = 64;
        make({trackingMode::object, distance, true, false});
        finished.clear();
        midFrames = 0;
        tracker->startMeasurement();
        std::vector<image::FramePtr> fed;
        std::vector<double> leads;  // the object's leading edge in each frame, frame pixels
        for (int i = 0; i < 400 && finished.empty(); ++i) {
            const double t = i / 30.0;
            const double lead = c.fromRight ? right + 300 - pixelsPerSecond * t : left - 300 + pixelsPerSecond * t;
            const int at = static_cast<int>(std::lround(lead));
            const PixelBox box = c.fromRight ? PixelBox{at, 210, at + width, 510} : PixelBox{at - width, 210, at, 510};
            // The scene, the object cut off where the picture ends, and black bars beside it.
            auto frame = sceneFrame(t, {box});
            std::vector<uint8_t> luma(frame->luma(), frame->luma() + frame->lumaBytes());
            std::vector<uint8_t> chroma(frame->chroma(), frame->chroma() + frame->chromaBytes());
            for (int y = 0; y < 720; ++y)
                for (int x = 0; x < 1280; ++x)
                    if (x < left || x >= right) {
                        luma[size_t(y) * 1280 + x] = 16;
                        chroma[size_t(y / 2) * 1280 + (x & ~1)] = chroma[size_t(y / 2) * 1280 + (x | 1)] = 128;
                    }
            fed.push_back(image::Frame::nv12(1280, 720, std::move(luma), 1280, std::move(chroma), 1280, t));
            leads.push_back(lead);
            feed(fed.back());
        }
        ASSERT_EQ(finished.size(), 1u);
        const FinishedTrack& track = finished[0];
        EXPECT_NEAR(track.picture.left, left / 1280.0, 1e-12);
        EXPECT_NEAR(track.picture.right, right / 1280.0, 1e-12);
        ASSERT_GE(track.points.size(), 8u);
        // Each point's edge, in frame pixels, is the object's edge in its frame to within a column of
        // the picture spread over the grid (the track's clock starts at its first hit, whose frame
        // is the one that fits best).
        const double column = (right - left) / 32.0;
        std::vector<double> edges;
        for (const TrackPoint& p : track.points) edges.push_back(track.picture.frameX(edgePosition(p)) * 1280);
        double best = 1e9;
        for (size_t k = 0; k < leads.size(); ++k) {
            double worst = 0;
            for (size_t i = 0; i < edges.size(); ++i) {
                const size_t frame = k + size_t(std::lround(track.points[i].time * 30));
                worst = std::max(worst, frame < leads.size() ? std::abs(edges[i] - leads[frame]) : 1e9);
            }
            best = std::min(best, worst);
        }
        EXPECT_LT(best, column);
        // Over most of the picture, as over a 16:9 one, from near its entry side.
        const double entry = c.fromRight ? right : left;
        EXPECT_LT(std::abs(edges.front() - entry), 0.25 * (right - left)) << edges.front();
        EXPECT_GT(std::abs(edges.back() - edges.front()), 0.5 * (right - left));

        SpeedInput in;
        in.track = &track;
        in.distance = distance;
        in.camFov = camFov;
        const auto result = computeSpeed(in, [](int, double v) { return std::to_string(v); });
        ASSERT_TRUE(result);
        EXPECT_EQ(result->refusal, Refusal::none);
        EXPECT_NEAR(result->speed, c.metresPerSecond, 0.01 * c.metresPerSecond);
        // The mid frame is one the camera gave, bars and all.
        EXPECT_TRUE(track.midSnap);
        ASSERT_EQ(midFrames, 1);
        EXPECT_NE(std::find(fed.begin(), fed.end(), midFrame), fed.end());
    }
}

// Each point says where inside its column the object's leading edge lay: those edges lie on the
// crossing's line within a fraction of a column, where the columns themselves are up to half a
// column off it.
TEST_F(TrackerTest, ObjectEdgeIsPlacedInsideItsColumn) {
    for (bool fromRight : {false, true}) {
        SCOPED_TRACE(fromRight ? "from the right" : "from the left");
        make({trackingMode::object, 10, true, false});
        finished.clear();
        tracker->startMeasurement();
        const double pixelsPerFrame = 53;  // 1.325 columns
        for (int i = 0; i < 200 && finished.empty(); ++i) {
            const int lead = static_cast<int>(std::lround(-300 + pixelsPerFrame * i));
            const PixelBox box = fromRight ? PixelBox{1280 - lead, 210, 1480 - lead, 510} : PixelBox{lead - 200, 210, lead, 510};
            feed(sceneFrame(i / 30.0, {box}));
        }
        ASSERT_EQ(finished.size(), 1u);
        const FinishedTrack& track = finished[0];
        ASSERT_GE(track.points.size(), 8u);
        // Residuals about each kind of position's own line, in columns; the edges' line has the
        // crossing's speed.
        const double speed = pixelsPerFrame * 30 / 1280 * (fromRight ? -1 : 1);
        const auto worstOffLine = [&](double (*position)(const TrackPoint&)) {
            kit::LineSums sums;
            for (const TrackPoint& p : track.points) sums.add(p.time, position(p));
            const kit::Line line = sums.fit();
            if (position == edgePosition) {
                EXPECT_NEAR(line.b, speed, 0.005 * std::abs(speed));
            }
            double worst = 0;
            for (const TrackPoint& p : track.points)
                worst = std::max(worst, std::abs(position(p) - line.c - line.b * p.time) * 32);
            return worst;
        };
        EXPECT_LT(worstOffLine(edgePosition), 0.25);
        EXPECT_GT(worstOffLine(framePosition), 0.3);
    }
}

TEST_F(TrackerTest, ObjectModeFirstHitAndLoss) {
    make({trackingMode::object, 10, true, false});
    tracker->startMeasurement();
    double t = 0;
    warmUpObject(t, false);
    EXPECT_EQ(hides, 0);
    // A flash in column 3, block row 4, of the left zone: the object may be coming in, but until
    // it moves on it is no track. The next frame looks at the left zone again.
    feed(sceneFrame(t += 1.0 / 30, {gridBox(3, 3, 4, 4)}));
    EXPECT_TRUE(tracker->currentTrack().points.empty());
    EXPECT_EQ(hides, 0);
    // Two columns on, in row 0: that hit and the first make the track.
    feed(sceneFrame(t += 1.0 / 30, {gridBox(5, 5, 0, 0)}));
    auto track = tracker->currentTrack();
    ASSERT_EQ(track.points.size(), 2u);
    EXPECT_EQ(track.points[0].time, 0);
    EXPECT_EQ(track.points[0].box.x, 0.25);
    EXPECT_EQ(track.points[0].box.y, 0);
    EXPECT_DOUBLE_EQ(track.points[0].box.width, 1.0 / 12);
    EXPECT_DOUBLE_EQ(framePosition(track.points[0]), 0.109375);
    EXPECT_DOUBLE_EQ(track.points[1].time, 1.0 / 30);
    EXPECT_DOUBLE_EQ(track.points[1].box.y, 0.8);
    EXPECT_FALSE(track.fromRight);
    EXPECT_EQ(hides, 1);

    // The crop stays on the left zone now.
    feed(sceneFrame(t += 1.0 / 30, {gridBox(6, 6, 0, 0)}));
    ASSERT_EQ(tracker->currentTrack().points.size(), 3u);
    const double last = t;

    // Exactly 0.5 s after the latest hit the object is not yet lost; just after, it is.
    feed(sceneFrame(last + 0.5));
    EXPECT_TRUE(finished.empty());
    EXPECT_TRUE(tracker->isTracking());
    feed(sceneFrame(last + 0.5001));
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].points.size(), 3u);
    feed(sceneFrame(last + 0.6, {gridBox(7, 7, 0, 0)}));
    EXPECT_EQ(finished.size(), 1u);
}

// Before the track's line can say where the object is, a hit well behind the track's last point
// is not its leading edge (a slow object's front taken into the detector's references leaves its
// back to be seen): no point. A column behind is the edge wavering between columns: a point.
TEST_F(TrackerTest, ObjectHitWellBehindTheTrackIsNoPoint) {
    struct Case {
        const char* name;
        int behind;  // columns behind the last of the track's points, two and three columns apart
        size_t points;
    } cases[] = {
        {"two columns behind", 2, 3},
        {"one column behind", 1, 4},
        {"where it was", 0, 4},
        {"on", -1, 4},
    };
    for (bool fromRight : {false, true})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (fromRight ? ", from the right" : ", from the left"));
            // Columns counted from the entry side.
            const auto at = [&](int column) {
                const int c0 = fromRight ? 31 - column : column;
                return sceneFrame(0, {gridBox(c0, c0, 2, 2)});
            };
            make({trackingMode::object, 10, true, false});
            tracker->startMeasurement();
            double t = 0;
            warmUpObject(t, fromRight);
            for (int column : {3, 5, 6}) feed(image::Frame::retimed(*at(column), t += 1.0 / 30, {}));
            ASSERT_EQ(tracker->currentTrack().points.size(), 3u);
            feed(image::Frame::retimed(*at(6 - c.behind), t += 1.0 / 30, {}));
            EXPECT_EQ(tracker->currentTrack().points.size(), c.points);
        }
}

TEST_F(TrackerTest, ObjectModeWithNothingMovingRunsUntilStop) {
    make({trackingMode::object, 10, true, false});
    tracker->startMeasurement();
    std::vector<bool> sides;
    for (int i = 0; i < 40; ++i) {
        feed(sceneFrame(i / 30.0));
        sides.push_back(tracker->currentTrack().fromRight);
    }
    for (size_t i = 1; i < sides.size(); ++i) EXPECT_NE(sides[i], sides[i - 1]);
    EXPECT_TRUE(tracker->isTracking());
    EXPECT_TRUE(tracker->currentTrack().points.empty());
    tracker->stopMeasurement();
    main.advance(5);
    EXPECT_TRUE(finished.empty()) << "STOP drops an object-mode track unfinished";
}

TEST_F(TrackerTest, IdlePreviewFlashesTheSideWithMotion) {
    make({trackingMode::object, 10, true, false});
    double t = 0;
    for (int i = 0; i < 12; ++i) feed(sceneFrame(t += 1.0 / 30));
    const bool nextRight = !tracker->currentTrack().fromRight;
    // Motion in both halves; only the half searched in this frame is flashed.
    feed(sceneFrame(t += 1.0 / 30, {gridBox(4, 5, 1, 1), gridBox(20, 21, 1, 1)}));
    ASSERT_EQ(flashes, std::vector<bool>{nextRight});
    EXPECT_EQ(unflashes, 0);
    main.advance(0.5);
    EXPECT_EQ(unflashes, 1);
    EXPECT_TRUE(finished.empty());
}

TEST_F(TrackerTest, CarLabelsDecideTheHit) {
    struct Case {
        const char* name;
        vision::Detection answer;
        bool hit;
        float conf;
    } cases[] = {
        {"car after another class", carAt({{"bus", 0.9f}, {"car", 0.6f}}), true, 0.6f},
        {"truck at exactly 0.5, car below", carAt({{"truck", 0.5f}, {"car", 0.4f}}), false, 0},
        {"truck above 0.5", carAt({{"truck", 0.51f}}), true, 0.51f},
        {"car only in the second observation",
         {{carAt({{"person", 0.9f}}).observations[0], carAt({{"car", 0.9f}}).observations[0]}, ""}, false, 0},
        {"no observation", {}, false, 0},
        {"box that is no number", carAt({{"car", 0.9f}}, {std::nan(""), 0.1, 0.2, 0.2}), false, 0},
    };
    for (const auto& c : cases) {
        make({trackingMode::car, 10, true, false});
        model->script = [&](double, const vision::PixelRect&) { return c.answer; };
        tracker->startMeasurement();
        feed(sceneFrame(5.0));
        auto track = tracker->currentTrack();
        ASSERT_EQ(track.points.size(), c.hit ? 1u : 0u) << c.name;
        if (c.hit) {
            EXPECT_EQ(track.points[0].conf, c.conf) << c.name;
            EXPECT_EQ(track.points[0].box.x, 0.4) << c.name;
        }
        EXPECT_TRUE(detectTasks.empty()) << "before the first hit requests run on the frame queue";
    }
    // The crop handed to the model: the entry zone in frame pixels.
    ASSERT_FALSE(model->crops.empty());
    const auto crop = model->crops.back();
    EXPECT_EQ(crop.width, 640);
    EXPECT_EQ(crop.height, 576);
    EXPECT_EQ(crop.y, 72);
}

TEST_F(TrackerTest, CarTrackStartsAtTimeZeroAndStaysInTimeOrder) {
    make({trackingMode::car, 10, true, false});
    model->script = [](double, const vision::PixelRect&) { return carAt({{"car", 0.9f}}); };
    tracker->startMeasurement();
    feed(sceneFrame(0.0));  // a first hit at frame time 0 counts
    feed(sceneFrame(0.1));
    feed(sceneFrame(0.2));
    ASSERT_EQ(detectTasks.size(), 2u);
    // The later frame's request completes first.
    auto first = std::move(detectTasks.front());
    detectTasks.pop_front();
    runNextTask();
    first();
    auto track = tracker->currentTrack();
    ASSERT_EQ(track.points.size(), 3u);
    EXPECT_NEAR(track.points[0].time, 0, 1e-12);
    EXPECT_NEAR(track.points[1].time, 0.1, 1e-12);
    EXPECT_NEAR(track.points[2].time, 0.2, 1e-12);
}

TEST_F(TrackerTest, CarLossWaitsForRequestsInFlight) {
    make({trackingMode::car, 10, true, false});
    tracker->startMeasurement();
    model->script = [](double, const vision::PixelRect&) { return carAt({{"car", 0.9f}}); };
    feed(sceneFrame(1.0));  // first hit
    feed(sceneFrame(1.5));
    feed(sceneFrame(2.2));  // more than 1 s after the hit
    // While the request of 1.5 is being performed, the step of 2.2 runs: one request in flight,
    // so the object is not lost yet.
    model->script = [this](double time, const vision::PixelRect&) {
        if (time == 1.5) runNextTask();
        return vision::Detection{};
    };
    qlog::Capture log;
    runNextTask();
    EXPECT_TRUE(finished.empty());
    EXPECT_TRUE(tracker->isTracking());
    // The next frame repeats the test with nothing in flight.
    feed(sceneFrame(2.3));
    runNextTask();
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_TRUE(log.contains("timeout"));
    EXPECT_FALSE(tracker->isTracking());
    feed(sceneFrame(2.4));
    EXPECT_TRUE(detectTasks.empty());
}

TEST_F(TrackerTest, StopWithARequestInFlightFinishesThroughItsCompletion) {
    make({trackingMode::car, 10, true, false});
    model->script = [](double, const vision::PixelRect&) { return carAt({{"car", 0.9f}}); };
    tracker->startMeasurement();
    feed(sceneFrame(1.0));
    feed(sceneFrame(1.1));
    feed(sceneFrame(1.2));
    model->script = [&](double, const vision::PixelRect&) {
        tracker->stopMeasurement();  // STOP lands while the request runs
        return carAt({{"car", 0.9f}});
    };
    qlog::Capture log;
    runNextTask();
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].points.size(), 2u) << "the completion's own hit is part of the track";
    EXPECT_TRUE(log.contains("last car"));
    runNextTask();  // a step that starts after the end does nothing
    EXPECT_EQ(finished.size(), 1u);
    EXPECT_EQ(model->crops.size(), 2u);

    // STOP with nothing in flight: the car track is dropped unfinished.
    finished.clear();
    model->script = [](double, const vision::PixelRect&) { return carAt({{"car", 0.9f}}); };
    tracker->startMeasurement();
    feed(sceneFrame(3.0));
    tracker->stopMeasurement();
    main.advance(5);
    EXPECT_TRUE(finished.empty());
}

TEST_F(TrackerTest, AnswerFromAnEarlierMeasurementOnlyReleasesItsFrame) {
    make({trackingMode::car, 10, true, false});
    model->script = [](double, const vision::PixelRect&) { return carAt({{"car", 0.9f}}); };
    tracker->startMeasurement();
    feed(sceneFrame(1.0));
    feed(sceneFrame(1.1));
    // START again while the old request is being performed.
    model->script = [&](double, const vision::PixelRect&) {
        tracker->startMeasurement();
        return carAt({{"car", 0.9f}});
    };
    runNextTask();
    EXPECT_TRUE(tracker->currentTrack().points.empty());
    EXPECT_TRUE(finished.empty());
    // The new measurement counts its own requests: its loss test still sees none in flight.
    model->script = [](double, const vision::PixelRect&) { return carAt({{"car", 0.9f}}); };
    feed(sceneFrame(5.0));
    model->script = [](double, const vision::PixelRect&) { return vision::Detection{}; };
    feed(sceneFrame(6.5));
    runNextTask();
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].points.size(), 1u);
}

TEST_F(TrackerTest, RequestsInFlightAreCapped) {
    make({trackingMode::car, 10, true, false}, 2);
    model->script = [](double, const vision::PixelRect&) { return carAt({{"car", 0.9f}}); };
    tracker->startMeasurement();
    feed(sceneFrame(1.0));
    qlog::Capture log;
    feed(sceneFrame(1.1));
    feed(sceneFrame(1.2));
    EXPECT_FALSE(log.contains("dropped"));
    feed(sceneFrame(1.3));
    EXPECT_EQ(detectTasks.size(), 2u);
    EXPECT_TRUE(log.contains("dropped"));
    runNextTask();
    feed(sceneFrame(1.4));
    EXPECT_EQ(detectTasks.size(), 2u);
}

TEST_F(TrackerTest, HumanPredictionFromOnePointAndFailedRequests) {
    // Distance 0: the prediction leaves the frame at once; the frame's request still goes out,
    // and one that cannot be performed ends the measurement like a completion.
    make({trackingMode::human, 0, false, false});
    human->script = [](double) { return humanAt(0.9f); };
    tracker->startMeasurement();
    feed(sceneFrame(1.0));
    ASSERT_EQ(tracker->currentTrack().points.size(), 1u);
    human->script = [](double) { return vision::Detection{{}, "could not run"}; };
    qlog::Capture log;
    feed(sceneFrame(1.1));
    runNextTask();
    EXPECT_FALSE(tracker->isTracking());
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_TRUE(log.contains("outside"));
    EXPECT_TRUE(log.contains("could not run"));
}

TEST_F(TrackerTest, HumanLossTimeDependsOnTheDevice) {
    for (bool newDevice : {true, false}) {
        make({trackingMode::human, 100, newDevice, false});
        finished.clear();
        human->script = [](double) { return humanAt(0.9f); };
        tracker->startMeasurement();
        feed(sceneFrame(1.0));
        human->script = [](double) { return humanAt(0.2f); };  // too unsure: no hit
        feed(sceneFrame(1.49));
        drain();
        EXPECT_EQ(finished.size(), 0u) << newDevice;
        feed(sceneFrame(1.51));
        drain();
        EXPECT_EQ(finished.size(), newDevice ? 1u : 0u) << newDevice;
        feed(sceneFrame(2.49));
        drain();
        EXPECT_EQ(finished.size(), newDevice ? 1u : 0u) << newDevice;
        feed(sceneFrame(2.51));
        drain();
        EXPECT_EQ(finished.size(), 1u) << newDevice;
    }
}

TEST_F(TrackerTest, HumanMidFrameOnlyWithSnapshots) {
    for (bool snapShot : {false, true}) {
        make({trackingMode::human, 10, false, snapShot});
        midFrames = 0;
        human->script = [](double) { return humanAt(0.9f); };
        tracker->startMeasurement();
        feed(sceneFrame(1.0));
        feed(sceneFrame(1.6));  // predicted centre 0.6: past the middle
        runNextTask();
        EXPECT_TRUE(tracker->currentTrack().midSnap);
        EXPECT_EQ(midFrames, snapShot ? 1 : 0);
    }
}

TEST_F(TrackerTest, CarModeWithoutAModelNeverHits) {
    model->isAvailable = false;
    make({trackingMode::car, 10, true, false});
    tracker->startMeasurement();
    for (int i = 0; i < 60; ++i) feed(sceneFrame(i / 30.0));
    EXPECT_TRUE(model->crops.empty());
    EXPECT_TRUE(tracker->isTracking());
    EXPECT_TRUE(finished.empty());
}

TEST_F(TrackerTest, ExposureStepEveryFifteenthFrameMeasuringOrNot) {
    make({trackingMode::car, 10, true, false});
    for (int i = 0; i < 45; ++i) feed(image::Frame::withoutPixels(i / 30.0));
    EXPECT_EQ(exposures, 3);
    for (int i = 0; i < 7; ++i) feed(image::Frame::withoutPixels(2 + i / 30.0));
    tracker->startMeasurement();  // the count starts again
    for (int i = 0; i < 14; ++i) feed(image::Frame::withoutPixels(3 + i / 30.0));
    EXPECT_EQ(exposures, 3);
    feed(image::Frame::withoutPixels(4));
    EXPECT_EQ(exposures, 4);
}

TEST_F(TrackerTest, NothingReachesAnOwnerThatHasGone) {
    make({trackingMode::car, 10, true, false});
    model->script = [](double, const vision::PixelRect&) { return carAt({{"car", 0.9f}}); };
    tracker->startMeasurement();
    feed(sceneFrame(1.0));
    feed(sceneFrame(1.1));
    tracker->stopMeasurement();
    auto task = std::move(detectTasks.front());
    detectTasks.clear();
    // A finish is queued by the completion, and the owner goes before the main queue runs it.
    task();
    tracker.reset();
    main.runDue();
    EXPECT_TRUE(finished.empty());
}

}  // namespace
