/*
 * Checks the blob tracker at three depths: the plan made from a run's times and marks, the tracker
 * fed hand-drawn frames, and a generated movie read from disk through to a speed. Data takes the
 * same path in each: a BlobRunInput goes to planBlobRun, the plan's step and region steer the
 * tracking, and the blob entries that come out feed calcResult. The whole-movie test also reads
 * back the mid frame and its record, which readMovie leaves in the folder and defaults it is
 * given. Each later stage needs a valid plan or a finished run, so those are asserted before their
 * values are used.
 */
#include "video/blob_tracker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "clip_cache.h"
#include "platform/store/user_defaults.h"
#include "support/test_env.h"
#include "video/video_calc.h"

namespace video {
namespace {

using videotest::Shape;
using videotest::SpeedClip;

// Marks in pixels and run length in seconds, followed by the plan expected from them. The run
// length is a frame count over the rate, and u comes out one lower: 101 / 240 s at 240 fps gives u
// 100.
struct PlanCase {
    const char* name;
    double seconds, fps;
    int startX, stopX, startW;
    int u, step, mid, C, EW;
};

TEST(BlobPlan, StepMidAndRegionFollowTheRun) {
    // In these rows mid is half the number of whole steps in u: 100 / 12 is 8, so mid is 4. EW is
    // 300 plus the travel in one step: 1000 px over 100 frames is 10 px a frame, times step 12 is
    // 120, so 420. With u 0 the whole 40 px count, giving 340.
    const PlanCase cases[] = {
        {"u 24: every frame", 25 / 240.0, 240, 100, 340, 160, 24, 1, 12, 0, 310},
        {"u 100, 160 wide: step 12", 101 / 240.0, 240, 100, 1100, 160, 100, 12, 4, 0, 420},
        {"right to left: the region reaches left", 101 / 240.0, 240, 1100, 1100 - 100 * 5, 160, 100, 12, 4, 120, 360},
        {"narrow rectangle on a short run: at least step 1", 31 / 240.0, 240, 100, 400, 20, 30, 1, 15, 0, 310},
        {"no rectangle", 101 / 240.0, 240, 100, 1100, 0, 100, 1, 50, 0, 310},
        {"a rectangle wider than the frame", 101 / 240.0, 240, 100, 1100, 5000, 100, 100, 0, 0, 1300},
        {"one frame", 1 / 240.0, 240, 100, 140, 160, 0, 1, 0, 0, 340},
    };
    for (const PlanCase& c : cases) {
        BlobRunInput in;
        in.inTime = 1;
        in.outTime = 1 + c.seconds;
        in.startX = c.startX;
        in.stopX = c.stopX;
        in.startY = in.stopY = 360;
        in.startW = c.startW;
        const auto plan = planBlobRun(in, c.fps);
        ASSERT_TRUE(plan) << c.name;
        EXPECT_EQ(plan->u, c.u) << c.name;
        EXPECT_EQ(plan->step, c.step) << c.name;
        EXPECT_EQ(plan->mid, c.mid) << c.name;
        EXPECT_EQ(plan->C, c.C) << c.name;
        EXPECT_EQ(plan->EW, c.EW) << c.name;
        EXPECT_EQ(plan->fromR, c.stopX < c.startX) << c.name;
    }
}

// Zero, negative, absurdly high and NaN rates must all give no plan. The error has to name the
// frame rate, so a refusal for some other reason does not pass.
TEST(BlobPlan, RefusesFrameRatesThatAreNoNumber) {
    BlobRunInput in;
    in.outTime = 1;
    for (double fps : {0.0, -30.0, 1e9, std::nan("")}) {
        std::string error;
        EXPECT_FALSE(planBlobRun(in, fps, &error)) << fps;
        EXPECT_NE(error.find("frame rate"), std::string::npos) << error;
    }
}

// A still scene with a bright square at (x, y) .. (x + side, y + side).
image::BgraImage scene(int x, int y, int side, double time) {
    auto picture = *image::BgraImage::make(kFrameWidth, kFrameHeight, time);
    for (int r = 0; r < kFrameHeight; ++r)
        for (int c = 0; c < kFrameWidth; ++c) {
            const bool in = c >= x && c < x + side && r >= y && r < y + side;
            uint8_t* p = picture.row(r) + c * 4;
            // The three colour bytes are equal, so the picture is grey whatever the channel order;
            // 230 against 60 leaves a wide margin for frame differencing.
            p[0] = p[1] = p[2] = in ? 230 : 60;
            p[3] = 255;
        }
    return picture;
}

TEST(BlobTracker, ARegionOverTheFrameEdgeReadsBlackThereAndFindsTheObject) {
    // The box hangs over the left edge: the part outside is black, never another row's pixels.
    BlobRunInput in;
    in.inTime = 0;
    // 600 px in one second at 30 fps is about 20 px a frame, matching the 20 px by which the drawn
    // square moves between frames.
    in.outTime = 30 / 30.0;
    in.startX = 30;
    in.startY = 360;
    in.stopX = 630;
    in.stopY = 360;
    in.startW = 40;
    const auto plan = planBlobRun(in, 30);
    ASSERT_TRUE(plan);
    // The loop below hands over consecutive frames, which fits the plan only when its step is 1.
    ASSERT_EQ(plan->step, 1);
    BlobTracker tracker(in, *plan);
    // Bright along the right frame edge: a copy that wrapped rows would bring it into the region.
    for (int i = -1; i <= 2; ++i) {
        // Frames -1 to 2 put the square's left edge at 10, 30, 50 and 70, with its centre row
        // fixed at 360. Frame -1 comes first so that frame 0 has a predecessor to be compared
        // with.
        image::BgraImage f = scene(10 + 20 * (i + 1), 340, 40, (i + 1) / 30.0);
        for (int r = 0; r < kFrameHeight; ++r)
            for (int c = kFrameWidth - 200; c < kFrameWidth; ++c) f.row(r)[c * 4 + (r % 3)] = uint8_t(r * 7 + c);
        tracker.process(f, i);
    }
    // Frames 0, 1 and 2 are differenced; frame 0's one-frame difference only prepares the next.
    ASSERT_EQ(tracker.timeArray().size(), 2u);
    // Without this an empty array would skip the loop and pass.
    ASSERT_FALSE(tracker.blobArray().empty());
    for (const blobDict& v : tracker.blobArray()) {
        ASSERT_TRUE(v.found());
        EXPECT_GT(v.xm, 10);
        EXPECT_LT(v.xm, 140);
        EXPECT_NEAR(v.ym, 360, 25);
    }
}

// Rate is in frames per second and speed in pixels per second, negative for a run to the left. The
// name serves as both test name and folder name, so it must be unique and hold only letters,
// digits or underscores.
struct WholeRun {
    const char* name;
    double rate, speed;
    Shape shape;
};

class BlobWholeRun : public ::testing::TestWithParam<WholeRun> {};

TEST_P(BlobWholeRun, MeasuresTheKnownSpeed) {
    const WholeRun& run = GetParam();
    SpeedClip clip;
    clip.rate = run.rate;
    clip.speed = run.speed;
    // At 960 px/s the clip's 1.2 s cover 1152 px: from 100 to 1252, or from 1180 down to 28, so
    // the object stays inside the 1280 px frame.
    clip.startX = run.speed > 0 ? 100 : 1180;
    clip.shape = run.shape;
    clip.size = 24;
    clip.seconds = 1.2;
    const std::string movie = videotest::clipFile(clip);

    BlobRunInput in;
    in.movie = movie;
    in.inTime = 0.1;
    in.outTime = 1.1;
    in.startX = static_cast<int>(std::lround(clip.xAt(in.inTime)));
    in.stopX = static_cast<int>(std::lround(clip.xAt(in.outTime)));
    in.startY = in.stopY = static_cast<int>(clip.y);
    in.startW = clip.size + 12;
    const auto dir = testenv::freshDir(run.name);
    store::UserDefaults defaults(dir / "defaults.json");
    const TrackResult result = readMovie(in, {&defaults, dir});
    ASSERT_EQ(result.end, TrackResult::End::finished) << result.error;
    EXPECT_EQ(result.fromR, run.speed < 0);

    // The leading 10 is the distance spread over 1280 px, so 960 px/s must come out as 7.5 per
    // second, within 2 %.
    const CalcOutcome calc = calcResult(result.blobArray, result.fromR, {10, 1, 1, 0, {}, 1});
    ASSERT_TRUE(calc.accepted()) << static_cast<int>(calc.refusal) << " entries " << result.blobArray.size();
    const double pxPerSecond = std::abs(run.speed);
    std::printf("%s: %zu entries, %.2f px/s for %.0f\n", run.name, result.blobArray.size(),
                calc.resultDict.midSpeed, pxPerSecond);
    EXPECT_NEAR(calc.resultDict.midSpeed, pxPerSecond, 0.02 * pxPerSecond);
    EXPECT_NEAR(calc.speed, pxPerSecond * 10 / 1280, 0.02 * pxPerSecond * 10 / 1280);
    EXPECT_NEAR(calc.resultDict.alpha0, 0, 2);

    // The mid frame and its record come from this run.
    EXPECT_TRUE(std::filesystem::exists(dir / kMidImageFile));
    const auto midPos = readMidPos(defaults.object(kMidPosKey));
    ASSERT_TRUE(midPos);
    EXPECT_NEAR(midPos->ym, clip.y, 20);
    // 0.6 s is halfway between the in and out times. At 960 px/s, 60 px is 62.5 ms of travel, or
    // 15 frames at 240 fps.
    EXPECT_NEAR(midPos->xm, clip.xAt(0.6), 60);
}

INSTANTIATE_TEST_SUITE_P(Clips, BlobWholeRun,
                         ::testing::Values(WholeRun{"disc240right", 240, 960, Shape::disc},
                                           WholeRun{"disc240left", 240, -960, Shape::disc},
                                           WholeRun{"box120right", 120, 960, Shape::box},
                                           WholeRun{"box120left", 120, -960, Shape::box},
                                           WholeRun{"disc120left", 120, -800, Shape::disc},
                                           WholeRun{"box240right", 240, 900, Shape::box}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace video
