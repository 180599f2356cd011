#include "video/track_movie.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <cmath>
#include <algorithm>
#include <cstdio>
#include <functional>

#include "clip_cache.h"
#include "platform/store/atomic_file.h"
#include "platform/store/user_defaults.h"
#include "support/test_env.h"
#include "video/video_calc.h"

namespace video {
namespace {

using vision::Detection;
using vision::NormalizedRect;

// A box in the picture turned a quarter to the right (frame x = (1 - y) x 1280, frame y =
// (1 - x) x 720) as the tracker reports it: normalised in the frame, origin at the bottom left.
NormalizedRect fromTurned(const NormalizedRect& t) { return {1 - t.y - t.height, t.x, t.height, t.width}; }

// Answers each tracking request from a script, by request number (from 0), in turned coordinates;
// remembers what it was handed.
class FakeTracker final : public vision::ObjectTracker {
public:
    using Script = std::function<Detection(int call, double time)>;
    explicit FakeTracker(Script script) : script_(std::move(script)) {}

    Detection track(const image::Frame& frame, const NormalizedRect& last) override {
        times.push_back(frame.time());
        handed.push_back(last);
        Detection d = script_(static_cast<int>(times.size()) - 1, frame.time());
        for (auto& o : d.observations) o.boundingBox = fromTurned(o.boundingBox);
        return d;
    }

    std::vector<double> times;
    std::vector<NormalizedRect> handed;

private:
    Script script_;
};

Detection seen(NormalizedRect turned, float confidence = 0.9f) { return {{{{}, turned, confidence}}, {}}; }

const FrameRect kSeed{192, 360, 64, 72};  // turned: {0.4, 0.8, 0.1, 0.05}

// A box that moves across the frame from left to right (turned y falls) by 0.001 per request.
Detection moving(int call, double) { return seen({0.4, 0.8 - 0.001 * call, 0.1, 0.05}); }

std::string clip240(double seconds = 1.3) {
    videotest::SpeedClip clip;
    clip.rate = 240;
    clip.seconds = seconds;
    return videotest::clipFile(clip);
}

TrackRunInput input(double in, double out, double seconds = 1.3) {
    TrackRunInput r;
    r.movie = clip240(seconds);
    r.bBox = kSeed;
    r.inTime = in;
    r.outTime = out;
    return r;
}

TEST(TrackMovie, StopRules) {
    struct Case {
        const char* name;
        FakeTracker::Script script;
        size_t entries;   // entries recorded
        size_t requests;  // tracking requests made
    };
    const Case cases[] = {
        {"crosses the right edge: stops with that entry",
         [](int call, double) { return call == 4 ? seen({0.4, -0.01, 0.1, 0.05}) : moving(call, 0); }, 5, 5},
        {"crosses the left edge",
         [](int call, double) { return call == 4 ? seen({0.4, 0.96, 0.1, 0.05}) : moving(call, 0); }, 5, 5},
        {"confidence 0.39 stops", [](int call, double) { return seen({0.4, 0.8, 0.1, 0.05}, call == 6 ? 0.39f : 0.9f); },
         7, 7},
        {"confidence 0.4 goes on", [](int, double t) { return seen({0.4, 0.8, 0.1, 0.05}, t < 0.5 ? 0.4f : 0.9f); },
         241, 241},
        {"the tracker loses the object: stops without an entry",
         [](int call, double) { return call == 3 ? Detection{} : moving(call, 0); }, 3, 4},
        {"a failed request yields no entry and tracking goes on",
         [](int call, double) { return call == 2 ? Detection{{}, "tracking failed: test"} : moving(call, 0); }, 240, 241},
    };
    for (const Case& c : cases) {
        FakeTracker tracker(c.script);
        // 1 s from 0 at 240 fps: every frame tracked, out at frame 240.
        const TrackResult r = trackMovie(input(0, 1.0), tracker, {});
        EXPECT_EQ(r.end, TrackResult::End::finished) << c.name << " " << r.error;
        EXPECT_EQ(r.blobArray.size(), c.entries) << c.name;
        EXPECT_EQ(r.timeArray.size(), c.entries) << c.name;
        EXPECT_EQ(tracker.times.size(), c.requests) << c.name;
    }
}

TEST(TrackMovie, StepKeepsARunAtAboutOneHundredFiftyRequests) {
    struct Case {
        double fps, in, out;
        int step;
    };
    for (const Case& c : {Case{240, 0.5, 3.0, 4}, Case{30, 0, 1, 1}, Case{240, 0, 1.25, 2}, Case{240, 1, 0, 1},
                          Case{120, 0, 2.4, 1}, Case{120, 0, 2.5, 2}, Case{1e9, 0, 1e9, 1}})
        EXPECT_EQ(trackingStep(c.fps, c.in, c.out), c.step) << c.fps << " " << c.in << " " << c.out;
}

TEST(TrackMovie, TracksEveryStepthFrameAndAsksToDraw) {
    FakeTracker tracker(moving);
    std::vector<int> draws;
    size_t lastDrawn = 0;
    const TrackResult r = trackMovie(input(0, 1.25), tracker, {}, nullptr, [&](int frames, BlobArray entries) {
        draws.push_back(frames);
        lastDrawn = entries.size();
    });
    // Step 240 x 1.25 / 150 = 2: counts 1, 2, 4, ... ; the first tracked frame at or past 1.25 s is frame 301.
    ASSERT_EQ(r.end, TrackResult::End::finished);
    ASSERT_EQ(tracker.times.size(), 152u);
    EXPECT_DOUBLE_EQ(tracker.times[0], 0);
    EXPECT_DOUBLE_EQ(tracker.times[1], 1 / 240.0);
    EXPECT_DOUBLE_EQ(tracker.times[2], 3 / 240.0);
    EXPECT_DOUBLE_EQ(tracker.times.back(), 301 / 240.0);
    EXPECT_EQ(draws.size(), 75u);  // at counts 4, 8, ... 300
    EXPECT_EQ(draws.front(), 4);
    EXPECT_EQ(lastDrawn, 151u);
    // Each request starts from the box the tracker answered before.
    for (size_t i = 1; i < tracker.handed.size(); ++i) {
        const NormalizedRect expected = fromTurned(moving(static_cast<int>(i) - 1, 0).observations[0].boundingBox);
        EXPECT_DOUBLE_EQ(tracker.handed[i].x, expected.x) << i;
    }
    EXPECT_DOUBLE_EQ(tracker.handed[0].x, fromTurned({0.4, 0.8, 0.1, 0.05}).x);
    EXPECT_DOUBLE_EQ(tracker.handed[0].y, fromTurned({0.4, 0.8, 0.1, 0.05}).y);
}

TEST(TrackMovie, TimesCountFromTheFirstFrameEvenAtMovieTimeZero) {
    FakeTracker tracker(moving);
    const TrackResult r = trackMovie(input(0, 0.1), tracker, {});
    ASSERT_GE(r.blobArray.size(), 3u);
    for (size_t i = 0; i < r.blobArray.size(); ++i)
        EXPECT_DOUBLE_EQ(r.blobArray[i].time, r.timeArray[i] - r.timeArray[0]) << i;
}

TEST(TrackMovie, RunsToTheEndOfTheMovieWithoutAnOutPoint) {
    FakeTracker tracker([](int, double) { return seen({0.4, 0.8, 0.1, 0.05}); });
    const TrackResult r = trackMovie(input(0.9, 0), tracker, {});
    EXPECT_EQ(r.end, TrackResult::End::finished);
    // Out is 0.1 s before the end: the first frame at or past 1.2 s stops the run.
    ASSERT_FALSE(r.timeArray.empty());
    EXPECT_DOUBLE_EQ(r.timeArray.back(), 288 / 240.0);
    // An out point past the end: the run ends with the movie and still hands over what it has.
    FakeTracker late([](int, double) { return seen({0.4, 0.8, 0.1, 0.05}); });
    const TrackResult all = trackMovie(input(0.9, 9), late, {});
    EXPECT_EQ(all.end, TrackResult::End::finished);
    EXPECT_FALSE(all.blobArray.empty());
}

TEST(TrackMovie, EntriesAndTheMidFrame) {
    const auto dir = testenv::freshDir("track-mid");
    store::UserDefaults defaults(dir / "defaults.json");
    defaults.set(kMidPosKey, midPosIntegers(1, 2));  // an earlier run's
    FakeTracker tracker([](int call, double) {
        return seen(call < 2 ? NormalizedRect{0.25, 0.5, 0.1, 0.2} : NormalizedRect{0.25, 0.4, 0.1, 0.2}, 0.5f);
    });
    const TrackResult r = trackMovie(input(0, 0.05), tracker, {&defaults, dir});
    ASSERT_GE(r.blobArray.size(), 3u);
    const store::Dictionary e = toDictionary(r.blobArray[1]);
    for (const char* key : {"xm", "ym", "posX", "posY", "conf", "time"}) EXPECT_TRUE(e.at(key).is<std::string>()) << key;
    const blobDict& v = r.blobArray[1];
    EXPECT_NEAR(v.xm, 512, 1e-9);
    EXPECT_NEAR(v.ym, 504, 1e-9);
    EXPECT_NEAR(v.posX, 256, 1e-9);
    EXPECT_NEAR(v.posY, 72, 1e-9);
    EXPECT_EQ(e.at("conf"), store::Value("0.5"));
    // The first frame in the middle band is the mid frame.
    EXPECT_TRUE(std::filesystem::exists(dir / kMidImageFile));
    const auto mid = readMidPos(defaults.object(kMidPosKey));
    ASSERT_TRUE(mid);
    EXPECT_NEAR(mid->xm, 640, 1e-4);
    EXPECT_NEAR(mid->ym, 504, 1e-4);
    EXPECT_NEAR(mid->size, 72, 1e-4);
    EXPECT_TRUE(defaults.object(kMidPosKey)->get<store::Dictionary>()->at("xm").is<std::string>());
}

TEST(TrackMovie, ARunWithoutAMidFrameLeavesNoneOfAnEarlierRun) {
    const auto dir = testenv::freshDir("track-no-mid");
    store::UserDefaults defaults(dir / "defaults.json");
    defaults.set(kMidPosKey, midPosIntegers(1, 2));
    std::ignore = store::writeFileAtomically(dir / kMidImageFile, std::string_view("old"));
    FakeTracker tracker(moving);  // never near the middle
    trackMovie(input(0, 0.05), tracker, {&defaults, dir});
    EXPECT_FALSE(defaults.object(kMidPosKey));
    EXPECT_FALSE(std::filesystem::exists(dir / kMidImageFile));
}

TEST(TrackMovie, StopsWhenCancelledWithWhatItHas) {
    std::atomic<bool> cancel{false};
    FakeTracker tracker([&](int call, double) {
        if (call == 9) cancel = true;
        return moving(call, 0);
    });
    const TrackResult r = trackMovie(input(0, 2.0), tracker, {}, &cancel);
    EXPECT_EQ(r.end, TrackResult::End::cancelled);
    EXPECT_EQ(r.blobArray.size(), 10u);
}

}  // namespace
}  // namespace video

namespace video {
namespace {

using videotest::Shape;
using videotest::SpeedClip;

// The screen's rectangle round an object of `side` pixels centred at (cx, cy).
FrameRect seedAround(double cx, double cy, double side) { return {cx - side / 2, cy - side / 2, side, side}; }

struct CsrtRun {
    const char* name;
    double rate, speed;
    Shape shape;
};

class CsrtWholeRun : public ::testing::TestWithParam<CsrtRun> {};

TEST_P(CsrtWholeRun, MeasuresTheKnownSpeed) {
    const CsrtRun& run = GetParam();
    SpeedClip clip;
    clip.rate = run.rate;
    clip.speed = run.speed;
    clip.startX = run.speed > 0 ? 100 : 1180;
    clip.shape = run.shape;
    clip.seconds = 1;
    TrackRunInput in;
    in.movie = videotest::clipFile(clip);
    in.inTime = 0.25;
    in.outTime = 0.75;
    in.bBox = seedAround(clip.xAt(in.inTime), clip.y, clip.size + 8);
    const auto tracker = vision::makeCsrtTracker();
    const TrackResult r = trackMovie(in, *tracker, {});
    ASSERT_EQ(r.end, TrackResult::End::finished) << r.error;
    // It followed the object to the out point.
    ASSERT_FALSE(r.timeArray.empty());
    EXPECT_GE(r.timeArray.back(), in.outTime);
    const CalcOutcome calc = calcResult(r.blobArray, std::nullopt, {10, 1, 1, 0, {}, 1});
    ASSERT_TRUE(calc.accepted()) << static_cast<int>(calc.refusal);
    const double pxPerSecond = std::abs(run.speed);
    std::printf("%s: %zu entries, %.2f px/s for %.0f, confidence %.2f\n", run.name, r.blobArray.size(),
                calc.resultDict.midSpeed, pxPerSecond, calc.resultDict.confidence);
    EXPECT_NEAR(calc.resultDict.midSpeed, pxPerSecond, 0.02 * pxPerSecond);
    EXPECT_NEAR(calc.resultDict.alpha0, 0, 2);
}

INSTANTIATE_TEST_SUITE_P(Clips, CsrtWholeRun,
                         ::testing::Values(CsrtRun{"box240right", 240, 480, Shape::box},
                                           CsrtRun{"box240left", 240, -480, Shape::box},
                                           CsrtRun{"disc120right", 120, 480, Shape::disc},
                                           CsrtRun{"disc120left", 120, -480, Shape::disc}),
                         [](const auto& info) { return std::string(info.param.name); });

// Both object trackers: the one the video mode runs and CSRT.
struct TrackerKind {
    const char* name;
    vision::ObjectTrackerPtr (*make)();
    double worst;  // per cent: the most any clip may be off
};
const TrackerKind kTrackerKinds[] = {{"template", vision::makeObjectTracker, 0.1},
                                     {"CSRT", vision::makeCsrtTracker, 2.0}};

TEST(ObjectTrackerRun, StopsWhereTheObjectLeavesTheFrame) {
    for (const TrackerKind& kind : kTrackerKinds) {
        SCOPED_TRACE(kind.name);
        SpeedClip clip;
        clip.rate = 120;
        clip.speed = 900;
        clip.startX = 700;  // leaves the frame at about 0.67 s
        clip.seconds = 1;
        clip.shape = Shape::box;
        TrackRunInput in;
        in.movie = videotest::clipFile(clip);
        in.inTime = 0.2;
        in.outTime = 0;  // no out point: only the edge can stop it early
        in.bBox = seedAround(clip.xAt(in.inTime), clip.y, clip.size + 8);
        const auto tracker = kind.make();
        const TrackResult r = trackMovie(in, *tracker, {});
        ASSERT_EQ(r.end, TrackResult::End::finished) << r.error;
        ASSERT_FALSE(r.blobArray.empty());
        const blobDict& last = r.blobArray.back();
        std::printf("stopped at %.3f s, x %.1f, extent %.1f\n", r.timeArray.back(), last.xm, last.posX);
        EXPECT_LT(r.timeArray.back(), 0.75);
        EXPECT_GT(last.xm + last.posX / 2, kFrameWidth);  // the box itself crossed the edge
    }
}

// Each object tracker over a few clips of the measured set (the object seeded as a user draws it,
// from 160 pixels after its start to 980 pixels on): every speed within 2 % (the template tracker's,
// which finds the object to a fraction of a pixel, within 0.1 %) and their median within 0.3 %,
// balls and boxes of 24, 48 and 110 pixels, both ways, at 120 and 240 fps.
TEST(ObjectTrackerRun, KeepsItsAccuracyOverTheMeasuredClips) {
#if defined(__SANITIZE_THREAD__)
    // A measurement, not a check of threads (the runs' threads are checked above): under the
    // sanitizer the tracker's many small allocations make these clips take many minutes.
    GTEST_SKIP() << "the tracker's accuracy is measured without the thread sanitizer";
#endif
    struct Case {
        double rate, speed;
        int size;
        Shape shape;
    };
    const Case cases[] = {
        {240, 1800, 24, Shape::disc}, {120, -3600, 24, Shape::box},  {240, -900, 48, Shape::box},
        {120, 1800, 48, Shape::disc}, {240, 3600, 110, Shape::box}, {120, -1800, 110, Shape::disc},
    };
    for (const TrackerKind& kind : kTrackerKinds) {
        SCOPED_TRACE(kind.name);
        std::vector<double> errors;
        for (const Case& c : cases) {
            const double speed = std::abs(c.speed);
            SpeedClip clip;
            clip.rate = c.rate;
            clip.speed = c.speed;
            clip.size = c.size;
            clip.shape = c.shape;
            clip.h264 = true;
            clip.startX = c.speed > 0 ? 60 : 1220;
            TrackRunInput in;
            in.inTime = 160 / speed;
            in.outTime = 980 / speed;
            clip.seconds = in.outTime + 0.3;
            in.movie = videotest::clipFile(clip);
            in.bBox = seedAround(clip.xAt(in.inTime), clip.y, c.size + 8);
            const std::string name = std::to_string(int(c.rate)) + " fps, " + std::to_string(int(c.speed)) + " px/s, " +
                                     std::to_string(c.size) + " px " + (c.shape == Shape::disc ? "ball" : "box");
            const auto tracker = kind.make();
            const TrackResult r = trackMovie(in, *tracker, {});
            ASSERT_EQ(r.end, TrackResult::End::finished) << name << ": " << r.error;
            ASSERT_FALSE(r.timeArray.empty()) << name;
            EXPECT_GE(r.timeArray.back(), in.outTime) << name;  // followed to the out point
            const CalcOutcome calc = calcResult(r.blobArray, std::nullopt, {10, 1, 1, 0, {}, 1});
            ASSERT_TRUE(calc.accepted()) << name << ": " << static_cast<int>(calc.refusal);
            const double error = 100 * (calc.resultDict.midSpeed - speed) / speed;
            std::printf("%s, %s: %+.3f %%\n", kind.name, name.c_str(), error);
            EXPECT_LT(std::abs(error), kind.worst) << name;
            errors.push_back(std::abs(error));
        }
        std::sort(errors.begin(), errors.end());
        EXPECT_LE((errors[2] + errors[3]) / 2, 0.3);
    }
}

}  // namespace
}  // namespace video
