// The grid tracker on synthetic frames: arming, following, ending, and frames it must not read.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "kit/block_similarity.h"
#include "meters/grid_detector.h"
#include "meters/speed_m_tracker.h"
#include "grid_frames.h"

namespace meters {
namespace {

using meterstest::Bar;
using meterstest::gridFrame;

constexpr double kDt = 1.0 / 30;

// A bar 200 pixels wide that enters at the picture's left (or right) edge and moves `step` pixels a
// frame; a picture between black bars `blackBar` wide starts that far in.
struct Pass {
    double step = 40;
    bool fromRight = false;
    int width = 200;
    int blackBar = 0;
    Bar at(int frame) const {
        const int lead = blackBar + int(std::lround(step * frame));
        return fromRight ? Bar{1280 - lead, 1280 - lead + width} : Bar{lead - width, lead};
    }
};

struct Outcome {
    std::optional<SpeedMTrack> finished;
    int snapshots = 0;
    int firstDetections = 0;
    std::optional<bool> fromRight;
    int maxStep = 0;
    int maxTotstep = 0;
    int framesToEnd = 0;
    std::optional<DroppedTrack> dropped;
    std::optional<kit::PictureSpan> picture;  // the last picture span reported
};

// Arms the tracker on a still scene, then plays the pass from time `start` for `frames` frames.
Outcome play(SpeedMTracker& tracker, const Pass& pass, int frames, double start = 0, int lostAfter = 1 << 30) {
    Outcome out;
    const int bar = pass.blackBar;
    out.picture = tracker.frame(gridFrame(start - 2 * kDt, {}, 1280, 720, 0, bar)).picture;
    tracker.enable();
    tracker.frame(gridFrame(start - kDt, {}, 1280, 720, 0, bar));  // the reset frame
    for (int i = 0; i < frames && !out.finished; ++i) {
        std::vector<Bar> bars;
        if (i < lostAfter) bars.push_back(pass.at(i));
        const FrameReport r = tracker.frame(gridFrame(start + i * kDt, bars, 1280, 720, 0, bar));
        if (r.dropped) out.dropped = r.dropped;
        if (r.picture) out.picture = r.picture;
        EXPECT_FALSE(r.skipped);
        out.snapshots += r.snapshot;
        if (r.firstDetection) {
            ++out.firstDetections;
            out.fromRight = *r.firstDetection;
        }
        out.maxStep = std::max(out.maxStep, tracker.gridStep());
        out.maxTotstep = std::max(out.maxTotstep, tracker.totstep());
        if (r.finished) {
            out.finished = *r.finished;
            out.framesToEnd = i;
        }
    }
    return out;
}

TEST(SpeedMTrackerTest, APassFromEitherSideIsFollowedToTheFarEdge) {
    for (bool fromRight : {false, true}) {
        for (int direction : {0, fromRight ? 2 : 1}) {
            SCOPED_TRACE(testing::Message() << "fromRight " << fromRight << " direction " << direction);
            SpeedMTracker tracker;
            tracker.configure(direction, 0.8f);
            const Pass pass{40, fromRight};
            const Outcome out = play(tracker, pass, 60, -kDt);  // the first detection comes at time 0
            ASSERT_TRUE(out.finished);
            EXPECT_FALSE(tracker.tracking());
            EXPECT_EQ(out.fromRight, fromRight);
            EXPECT_EQ(out.finished->fromRight, fromRight);
            EXPECT_EQ(out.firstDetections, 1);
            EXPECT_EQ(out.snapshots, 1);
            EXPECT_LE(out.maxStep, 5);
            EXPECT_LE(out.maxTotstep, SpeedMTracker::kMaxSteps);
            const auto& t = out.finished->times;
            const auto& p = out.finished->positions;
            ASSERT_GE(t.size(), 6u);
            // The first detection is the track's time 0, even at a frame time of 0; the position
            // follows the bar's leading edge at 40 pixels a frame.
            EXPECT_EQ(t.front(), 0);
            for (size_t i = 1; i < t.size(); ++i) EXPECT_GT(t[i], t[i - 1]);
            const double slope = (p.back() - p.front()) / (t.back() - t.front());
            EXPECT_NEAR(slope, 40 / kDt, 40 / kDt * 0.01);  // the edge to the pixel, not the column
            EXPECT_GT(p.back(), SpeedMTracker::kStopAt * 1280);
        }
    }
}

// A 4:3 picture between bars 160 pixels wide: the grid starts at the picture's edge and follows the
// object to the picture's far edge, and the track is in pixels of the frame from its entry edge, so
// the slope is the frame's as for a 16:9 picture (a grid over the bars saw the edge stop at the
// picture's end and read low). At 90 pixels a frame (120 in the spread picture) the lead is short
// of the far edge at frame 10 and out of the picture at frame 11: that frame's edge is cut off at
// the end of the search and is no point (it read 60 pixels short and the slope 2 % low).
TEST(SpeedMTrackerTest, A4x3PictureBetweenBarsIsFollowedToItsOwnFarEdge) {
    struct Case {
        double step;
        double firstLead;  // from the left, from the right: the lead at the first detection
        double secondLead;
        double lastAbove;  // the last lead is beyond this
        int framesToEnd;   // the frame in which the measurement ends
    };
    // The lead at the first detection (a frame later in the zone that alternates second), from the
    // frame's edge. The lead passes 95 % of the picture in frame 31, not later.
    constexpr double kFarEdge = 160 + SpeedMTracker::kStopAt * 960;
    for (const Case c : {Case{30, 160 + 30, 160 + 60, kFarEdge, 31}, Case{90, 160 + 90, 160 + 180, 160 + 890, 11}}) {
        for (bool fromRight : {false, true}) {
            SCOPED_TRACE(testing::Message() << "step " << c.step << (fromRight ? " from the right" : " from the left"));
            SpeedMTracker tracker;
            tracker.configure(0, 0.8f);
            const Pass pass{c.step, fromRight, 200, 160};
            const Outcome out = play(tracker, pass, 60, -kDt);
            ASSERT_TRUE(out.finished);
            EXPECT_EQ(out.picture, (kit::PictureSpan{0.125, 0.875}));  // for the screen's zones
            EXPECT_EQ(out.finished->fromRight, fromRight);
            const auto& t = out.finished->times;
            const auto& p = out.finished->positions;
            ASSERT_GE(t.size(), 6u);
            EXPECT_NEAR(p.front(), fromRight ? c.secondLead : c.firstLead, 2);
            const double slope = (p.back() - p.front()) / (t.back() - t.front());
            EXPECT_NEAR(slope, c.step / kDt, c.step / kDt * 0.01);
            EXPECT_GT(p.back(), c.lastAbove);
            EXPECT_EQ(out.framesToEnd, c.framesToEnd);
        }
    }
}

TEST(SpeedMTrackerTest, TheResetFrameNeitherDetectsNorFlashes) {
    SpeedMTracker tracker;
    tracker.frame(gridFrame(0));
    tracker.enable();
    // Everything changed, but this is the frame the detector resets in.
    const FrameReport reset = tracker.frame(gridFrame(kDt, {{0, 1280}}));
    EXPECT_TRUE(reset.resetFrame);
    EXPECT_TRUE(reset.armedReset);
    EXPECT_FALSE(reset.firstDetection);
    EXPECT_FALSE(reset.flashRight);
    EXPECT_EQ(tracker.points(), 0u);
}

TEST(SpeedMTrackerTest, AnObjectFromTheRightFixesTheZoneAndTheNextMeasurementAlternatesAgain) {
    SpeedMTracker tracker;
    tracker.configure(0, 0.8f);
    const Outcome out = play(tracker, Pass{40, true}, 60);
    ASSERT_TRUE(out.finished);
    EXPECT_EQ(tracker.gridDirection(), 2);
    tracker.frame(gridFrame(10));  // the reset the end of a measurement asks for
    EXPECT_EQ(tracker.gridDirection(), 0);
}

TEST(SpeedMTrackerTest, ALossBeforeSeventyPercentStartsOverAndAfterItEndsWithAResult) {
    struct Case {
        int lostAfter;  // frames of the pass before the object vanishes
        bool result;
    };
    // 40 pixels a frame: frame 14 puts the lead at 560 (44 %), frame 26 at 1040 (81 %).
    for (const Case c : {Case{14, false}, Case{26, true}}) {
        SCOPED_TRACE(c.lostAfter);
        SpeedMTracker tracker;
        tracker.configure(1, 0.8f);
        const Outcome out = play(tracker, Pass{40, false}, c.lostAfter + 12, 0, c.lostAfter);
        EXPECT_EQ(out.finished.has_value(), c.result);
        if (!c.result) {
            EXPECT_TRUE(tracker.tracking());  // armed again, waiting for a new object
            EXPECT_EQ(tracker.points(), 0u);
            // Said, with how far the object came, for the screen's words.
            ASSERT_TRUE(out.dropped);
            EXPECT_FALSE(out.dropped->scattered);
            EXPECT_EQ(out.dropped->points, c.lostAfter);
            EXPECT_NEAR(out.dropped->reach, 13 * 40 / 1280.0, 0.01);  // the last lead seen
        } else {
            EXPECT_FALSE(out.dropped);
        }
    }
}

// STOP in the middle of a pass: the idle grid goes back to the entry edge at the next frame and
// flashes when the next object enters there (left where the object was, it compared nothing).
TEST(SpeedMTrackerTest, AStopMidwayPutsTheGridBackAtItsEdge) {
    SpeedMTracker tracker;
    tracker.configure(1, 0.8f);
    const Outcome out = play(tracker, Pass{40, false}, 16);
    ASSERT_FALSE(out.finished);
    ASSERT_GT(tracker.totstep(), 0);
    tracker.disable();
    double t = 20 * kDt;
    const FrameReport stopped = tracker.frame(gridFrame(t));
    EXPECT_TRUE(stopped.resetFrame);
    EXPECT_EQ(tracker.totstep(), 0);
    EXPECT_EQ(tracker.gridStep(), 0);
    tracker.frame(gridFrame(t += kDt));
    const FrameReport entering = tracker.frame(gridFrame(t += kDt, {{0, 60}}));
    EXPECT_EQ(entering.flashRight, false);
}

TEST(SpeedMTrackerTest, MotionOverBothHalvesRaisesTheWarningOnTheSecondFrame) {
    SpeedMTracker tracker;
    tracker.configure(1, 0.8f);
    tracker.frame(gridFrame(0));
    tracker.frame(gridFrame(kDt));
    tracker.frame(gridFrame(2 * kDt, {{0, 720}}));
    EXPECT_FLOAT_EQ(tracker.sceneMotion(), 0.3f);
    const FrameReport second = tracker.frame(gridFrame(3 * kDt));
    EXPECT_NEAR(tracker.sceneMotion(), 0.51f, 1e-6);
    EXPECT_EQ(second.motionWarning, true);
}

TEST(SpeedMTrackerTest, FramesOfAnotherSizeOrOutOfOrderAreSkipped) {
    SpeedMTracker tracker;
    tracker.enable();
    EXPECT_FALSE(tracker.frame(gridFrame(1)).skipped);
    EXPECT_TRUE(tracker.frame(gridFrame(2, {}, 640, 360)).skipped);
    EXPECT_TRUE(tracker.frame(gridFrame(0.5)).skipped);  // before the last frame
    EXPECT_TRUE(tracker.frame(image::Frame::withoutPixels(3)).skipped);
    // Rows longer than the picture are read by their own length.
    EXPECT_FALSE(tracker.frame(gridFrame(4, {}, 1280, 720, 64)).skipped);
}

// The grid counts its blocks into 256 bins.
TEST(GridDetectorTest, TheFullCountKeepsEveryValueApart) {
    // 10 values a row (one eight-byte read and two single bytes), rows 12 apart.
    uint8_t block[2 * 12] = {0, 1, 255, 255, 3, 3, 3, 3, 128, 0, 77, 77, 5, 5, 5, 5, 5, 5, 5, 5, 254, 255, 77, 77};
    float full[kit::kFullBins];
    kit::countFull(block, 10, 2, 12, full);
    EXPECT_EQ(full[0], 2);
    EXPECT_EQ(full[1], 1);
    EXPECT_EQ(full[3], 4);
    EXPECT_EQ(full[5], 8);
    EXPECT_EQ(full[128], 1);
    EXPECT_EQ(full[254], 1);
    EXPECT_EQ(full[255], 3);
    EXPECT_EQ(full[77], 0);  // beyond each row's 10 values
}

TEST(GridDetectorTest, ColumnsReachingPastTheFrameCountAsUnchanged) {
    GridDetector grid;
    std::array<int, GridDetector::kColumns> x{};
    for (int i = 0; i < GridDetector::kColumns; ++i) x[size_t(i)] = 60 * (i + 12);  // 720 .. 1380
    grid.compare(*gridFrame(0), x, 0, false, 0.8f);
    grid.keepAsReference(false);
    // Frames with rows exactly as long as the picture: a read past a row's end would show under
    // the address sanitizer.
    const GridDetector::Comparison c = grid.compare(*gridFrame(kDt, {{720, 1280}}), x, 0, false, 0.8f);
    EXPECT_EQ(c.highestChanged, 8);  // column 8 ends at 1260; 9 would end at 1320
    EXPECT_EQ(c.nLeft, 30);
    EXPECT_EQ(c.nRight, 15);
}

TEST(GridDetectorTest, AReferenceFromAnotherPlaceIsNoChange) {
    GridDetector grid;
    std::array<int, GridDetector::kColumns> left{}, right{};
    for (int i = 0; i < GridDetector::kColumns; ++i) {
        left[size_t(i)] = 60 * i;
        right[size_t(i)] = 1280 - 60 * (i + 1);
    }
    // Never counted yet: nothing to compare with.
    EXPECT_EQ(grid.compare(*gridFrame(0), left, 0, false, 0.8f).highestChanged, -1);
    grid.keepAsReference(false);
    // The zone's reference was taken at the left edge; the grid now stands at the right.
    EXPECT_EQ(grid.compare(*gridFrame(kDt, {{0, 1280}}), right, 0, false, 0.8f).highestChanged, -1);
    grid.keepAsReference(false);
    EXPECT_EQ(grid.compare(*gridFrame(2 * kDt), right, 0, false, 0.8f).highestChanged, 11);
}

TEST(GridDetectorTest, TheLeadingEdgeIsFoundToThePixelWithinTheFrame) {
    const auto before = gridFrame(0, {{100, 437}}), after = gridFrame(kDt, {{140, 473}});
    // Rightward from column 420: the bar's new right edge is pixel 472.
    EXPECT_EQ(GridDetector::leadingColumn(*after, *before, 420, 120, 1), 472);
    // Leftward from 159: its old left edge moved away from 100 .. 139, the furthest change is 100.
    EXPECT_EQ(GridDetector::leadingColumn(*after, *before, 159, 120, -1), 100);
    EXPECT_EQ(GridDetector::leadingColumn(*after, *after, 420, 120, 1), std::nullopt);
    // Scans stop at the frame's edges.
    const auto edge = gridFrame(kDt, {{1250, 1280}});
    EXPECT_EQ(GridDetector::leadingColumn(*edge, *gridFrame(0), 1220, 120, 1), 1279);
    EXPECT_EQ(GridDetector::leadingColumn(*gridFrame(kDt, {{0, 10}}), *gridFrame(0), 50, 120, -1), 0);
}

}  // namespace
}  // namespace meters
