/*
 * Checks the arithmetic behind marking points in a movie: keeping a tracking rectangle usable,
 * matching times to frames, turning a rectangle into a tracker's box, judging in and out points,
 * and choosing what a changed setup triggers. Most tests run a table of plain values through one
 * function. Marking points is the part with state: the in point fills an AnalysisPoints and the
 * out point is judged against it, so the in point has to come first.
 */
#include "video/analyze_points.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "video/track_movie.h"

namespace video {
namespace {

TEST(TrackRect, IsClampedToAUsableSizeWithItsCentreInTheFrame) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        FrameRect in, out;
    };
    // Sizes are held between 8 px and the frame, here 1280 x 720, and the centre is kept: width
    // 0.5 at x = 100 has its centre at 100.25, so 8 px start at 96.25. The rectangle may still
    // overhang the frame, as 1230 plus 100 does. With no number for x and width, the result is 8
    // px about the middle, 640 - 4 = 636.
    const Case cases[] = {
        {"inside stays", {100, 200, 50, 60}, {100, 200, 50, 60}},
        {"shrunk to nothing keeps 8 px round its centre", {100, 100, 0.5, 2}, {96.25, 97, 8, 8}},
        {"negative size", {100, 100, -40, 20}, {76, 100, 8, 20}},
        {"wider than the frame", {-100, 300, 2000, 100}, {260, 300, 1280, 100}},
        {"taller than the frame", {600, -50, 100, 900}, {600, 40, 100, 720}},
        {"dragged off the right edge keeps its centre on the edge", {1300, 300, 100, 100}, {1230, 300, 100, 100}},
        {"dragged off the top", {300, -400, 100, 100}, {300, -50, 100, 100}},
        {"no number", {nan, 10, nan, 20}, {636, 10, 8, 20}},
    };
    for (const Case& c : cases) EXPECT_EQ(clampTrackRect(c.in, FrameSize{}), c.out) << c.name;
    // The starting square is a fifth of the frame's height, 720 / 5 = 144, centred at 640, 360.
    EXPECT_EQ(startTrackRect(FrameSize{}), (FrameRect{568, 288, 144, 144}));
}

TEST(TrackRect, KeepsToTheMoviesOwnPicture) {
    // A 640 x 480 movie: its own edges, not a recording's.
    const FrameSize vga{640, 480};
    EXPECT_EQ(startTrackRect(vga), (FrameRect{272, 192, 96, 96}));
    EXPECT_EQ(clampTrackRect({700, 300, 100, 100}, vga), (FrameRect{590, 300, 100, 100}));
    // The centre 350, 300 stays while the size shrinks to the frame: 350 - 320 = 30 and 300 - 240
    // = 60.
    EXPECT_EQ(clampTrackRect({-100, 0, 900, 600}, vga), (FrameRect{30, 60, 640, 480}));
    // Extra width moves the square but leaves its size: 328 - 48 = 280.
    EXPECT_EQ(startTrackRect({656, 480}), (FrameRect{280, 192, 96, 96}));
}

// A time typed or read off with fewer digits than the frame times have names the frame nearest it.
TEST(NearestFrameTime, IsTheFrameATimeBetweenTwoFramesNames) {
    const double times[] = {88 / 240.0, 89 / 240.0, 90 / 240.0};
    struct Case {
        const char* name;
        double t, frame;
    };
    // The frames lie at about 0.36667, 0.37083 and 0.375. Taking the last frame not after t would
    // give frame 88 for 0.3708, though 89 is nearer. Times outside the range give the first or
    // last frame.
    const Case cases[] = {
        {"0.37083 just before frame 89", 0.37083, 89 / 240.0},
        {"0.3708 before it", 0.3708, 89 / 240.0},
        {"a frame's own time", 89 / 240.0, 89 / 240.0},
        {"just past frame 88", 0.3668, 88 / 240.0},
        {"before the first frame", 0, 88 / 240.0},
        {"after the last frame", 1, 90 / 240.0},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(nearestFrameTime(times, c.t), c.frame) << c.name;
    // With no frames the time comes back as given.
    EXPECT_EQ(nearestFrameTime({}, 0.5), 0.5);
}

TEST(FrameCount, NeedsAFrameRateAndALength) {
    struct Case {
        const char* name;
        double fps, duration;
        std::optional<int> frames;
    };
    // The count is rate times length, rounded down: 30 x 1.99 = 59.7 gives 59, while 30 x 0.01 =
    // 0.3 gives 0, which counts as no result. NaN and infinity need refusing before any conversion
    // to int, where they would be undefined behaviour.
    const Case cases[] = {
        {"three seconds at 240", 240, 3.0, 720},
        {"truncated", 30, 1.99, 59},
        {"no frame rate", 0, 3, std::nullopt},
        {"frame rate no number", std::nan(""), 3, std::nullopt},
        {"negative frame rate", -30, 3, std::nullopt},
        {"no length", 240, 0, std::nullopt},
        {"infinite length", 240, std::numeric_limits<double>::infinity(), std::nullopt},
        {"shorter than a frame", 30, 0.01, std::nullopt},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_EQ(frameCountFor(c.fps, c.duration, &why), c.frames) << c.name;
        // A reason is given exactly when there is no count.
        EXPECT_EQ(why.empty(), c.frames.has_value()) << c.name;
    }
}

TEST(SeedBox, PutsTheTrackerOnTheRectangle) {
    // The tracker's box is the rectangle.
    const FrameRect r{300, 200, 80, 40};
    // On 320 x 240 the rectangle runs to x = 380, past the right edge, and the box is expected
    // unclipped.
    for (const FrameSize frame : {FrameSize{}, FrameSize{640, 480}, FrameSize{320, 240}}) {
        const vision::NormalizedRect box = seedBox(r, frame);
        EXPECT_NEAR(box.x * frame.width, 300, 1e-9);
        // The box's y runs from the bottom of the picture to its lower edge. For 720 lines y is
        // 480 / 720 and the height 40 / 720, which leaves 200 lines above.
        EXPECT_NEAR((1 - box.y - box.height) * frame.height, 200, 1e-9);
        EXPECT_NEAR(box.width * frame.width, 80, 1e-9);
        EXPECT_NEAR(box.height * frame.height, 40, 1e-9);
    }
}

TEST(ObjectPoints, AnInPointOnTheFirstFrameCounts) {
    AnalysisPoints p;
    markObjectIn(p, startTrackRect(FrameSize{}), 0.0);
    // Zero is a valid time, so this flag and not the time tells whether the point is set.
    EXPECT_TRUE(p.hasIn);
    EXPECT_EQ(p.inTime, 0.0);
    // The second press is the start, later: the out point.
    EXPECT_TRUE(markObjectStart(p, 0.5));
    EXPECT_EQ(p.outTime, 0.5);

    AnalysisPoints early;
    markObjectIn(early, startTrackRect(FrameSize{}), 1.0);
    EXPECT_FALSE(markObjectStart(early, 0.5));  // before the in point: tracks to the end
    EXPECT_EQ(early.outTime, 0.0);
    EXPECT_FALSE(early.hasOut);
}

TEST(BlobPoints, TheOutPointNeedsDistanceADragAndFrames) {
    const double fps = 240;
    const double in = 1.0;  // the frame before the marked one
    struct Case {
        const char* name;
        double outX;
        double t;
        bool pointset;
        bool valid;
    };
    // The in point's centre is 600, so 720 lies 120 px away, 690 lies 90, and 499 lies 101 to the
    // left, where direction does not matter. The 1e-9 keeps rounding from landing just under a
    // whole number of frames.
    const Case cases[] = {
        {"valid", 720, 1.5, true, true},
        {"90 pixels", 690, 1.5, true, false},
        {"101 pixels, right to left", 499, 1.5, true, true},
        {"3 frame durations after the in time", 700, in + 3 / fps + 1e-9, true, false},
        {"4 frame durations", 720, in + 4 / fps + 1e-9, true, true},
        {"not dragged", 700, 1.5, false, false},
    };
    for (const Case& c : cases) {
        AnalysisPoints p;
        markBlobIn(p, {560, 300, 80, 60}, in + 1 / fps, in);  // centre 600, 330
        EXPECT_EQ(p.inTime, in);  // the blob tracker's reference frame
        EXPECT_EQ(p.markedInTime, in + 1 / fps);
        EXPECT_EQ(p.startX, 600);
        EXPECT_EQ(p.startW, 80);
        std::string why;
        // Half the width is taken off so that the centre lands on outX.
        const bool valid = markBlobOut(p, {c.outX - 40, 320, 80, 60}, c.t, fps, c.pointset, FrameSize{}, &why);
        EXPECT_EQ(why.empty(), c.valid) << c.name;
        EXPECT_EQ(valid, c.valid) << c.name;
        EXPECT_EQ(p.hasOut, c.valid) << c.name;
        EXPECT_EQ(p.stopX, static_cast<int>(c.outX)) << c.name;  // kept either way
        // A refused point leaves the time at 0 although its position was stored.
        EXPECT_EQ(p.outTime, c.valid ? c.t : 0.0) << c.name;
    }
}

TEST(BlobPoints, TheOutPointsWayIsTheSameShareOfAnyPicture) {
    // A twelfth-ish of the width: 100 of 1280 pixels, 25 of 320, 50 of 640.
    EXPECT_EQ(minimumTravel(FrameSize{}), 100);
    EXPECT_EQ(minimumTravel({320, 240}), 25);
    EXPECT_EQ(minimumTravel({640, 480}), 50);
    struct Case {
        const char* name;
        int moved;
        bool pointset;
        double frames;
        const char* says;  // in the reason; none for a valid point
    };
    // Each refused case breaks one rule, so its reason can be checked: 20 px is too short with 10
    // frames gone by, and two frames are too few with 30 px moved.
    const Case cases[] = {
        {"30 of 320 pixels", 30, true, 10, nullptr},
        {"20 of 320 pixels", 20, true, 10, "moved only 20 pixels across since the in point; over 25"},
        {"not dragged", 30, false, 10, "not moved since the in point"},
        {"two frames on", 30, true, 2, "too close to the in point"},
    };
    const double fps = 240, in = 1.0;
    for (const Case& c : cases) {
        AnalysisPoints p;
        markBlobIn(p, {90, 100, 20, 20}, in + 1 / fps, in);  // centre 100
        std::string why;
        const bool valid = markBlobOut(p, {90.0 + c.moved, 100, 20, 20}, in + (c.frames + 1e-3) / fps, fps,
                                       c.pointset, {320, 240}, &why);
        EXPECT_EQ(valid, c.says == nullptr) << c.name;
        if (c.says) {
            EXPECT_NE(why.find(c.says), std::string::npos) << c.name << ": " << why;
        }
    }
}

TEST(SetupReactionTest, OnlyWhatChangedAndMattersActs) {
    const AppliedSetup applied{0, 0.4f, 10};
    struct Case {
        const char* name;
        AppliedSetup stored;
        bool objectRunMade;
        SetupReaction reaction;
    };
    // The strongest change wins: a new mode resets the points even when confidence and distance
    // changed too, and a rerun takes precedence over a new distance. Confidence acts only in mode
    // 0 once an object run exists.
    const Case cases[] = {
        {"nothing", {0, 0.4f, 10}, true, SetupReaction::none},
        {"mode", {1, 0.6f, 20}, true, SetupReaction::resetPoints},
        {"confidence after an object run", {0, 0.6f, 20}, true, SetupReaction::rerunTracker},
        {"confidence before any run", {0, 0.6f, 10}, false, SetupReaction::none},
        {"distance", {0, 0.4f, 12}, true, SetupReaction::recompute},
        {"filming rate", {0, 0.4f, 10, 0, 0.125}, true, SetupReaction::recompute},
    };
    for (const Case& c : cases) EXPECT_EQ(setupReaction(applied, c.stored, c.objectRunMade), c.reaction) << c.name;
    // In the other modes a new confidence changes nothing.
    EXPECT_EQ(setupReaction({1, 0.4f, 10}, {1, 0.8f, 10}, true), SetupReaction::none);
    EXPECT_EQ(setupReaction({2, 0.4f, 10}, {2, 0.8f, 10}, true), SetupReaction::none);
    // A confidence and a distance changed in one visit: where no run is made again, the distance
    // still gives its new speed.
    for (const int mode : {1, 2})
        EXPECT_EQ(setupReaction({mode, 0.4f, 10}, {mode, 0.8f, 20}, true), SetupReaction::recompute) << mode;
    // Mode 0 without a run: the new confidence has nothing to rerun, so the distance decides.
    EXPECT_EQ(setupReaction({0, 0.4f, 10}, {0, 0.8f, 20}, false), SetupReaction::recompute);
}

}  // namespace
}  // namespace video
