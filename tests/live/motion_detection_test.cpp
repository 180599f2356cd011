// The block-histogram motion detector, on synthetic frames.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "kit/block_similarity.h"
#include "live/motion_detection.h"
#include "synthetic_scene.h"

namespace {

using live::MotionDetection;
using live::MotionResult;
using livetest::gridBox;
using livetest::PixelBox;
using livetest::sceneFrame;

constexpr MotionResult kNone{33, -1, 0, 0};

class MotionDetectionTest : public testing::Test {
protected:
    // Eleven still frames: the references are built and the next call may report.
    void warmUp(double cropX = 0) {
        for (int i = 0; i < 11; ++i) EXPECT_EQ(detector.detect(*still, cropX, 0.15), kNone);
        ASSERT_EQ(detector.frameCount(), 11);
    }
    MotionResult with(const std::vector<PixelBox>& boxes, double cropX = 0) {
        return detector.detect(*sceneFrame(0, boxes), cropX, 0.15);
    }
    std::unique_ptr<MotionDetection> owned = std::make_unique<MotionDetection>();
    MotionDetection& detector = *owned;
    image::FramePtr still = sceneFrame(0);
};

TEST(BlockSimilarityTest, IsTheProductOfTheTwoCoefficients) {
    float y[64] = {}, yRef[64] = {}, c[64] = {}, cRef[64] = {}, zero[64] = {};
    y[10] = yRef[10] = 4000;
    c[32] = cRef[32] = 2000;
    EXPECT_FLOAT_EQ(kit::blockSimilarity(y, yRef, c, cRef, 64, 4000), 1.0f);
    EXPECT_FLOAT_EQ(kit::blockSimilarity(y, zero, c, zero, 64, 4000), 0.0f);
    // Half the luma and half the chroma moved to other bins: sqrt(1/2) x sqrt(1/2).
    float yHalf[64] = {}, cHalf[64] = {};
    yHalf[10] = yHalf[50] = 2000;
    cHalf[32] = cHalf[20] = 1000;
    EXPECT_FLOAT_EQ(kit::blockSimilarity(yHalf, yRef, cHalf, cRef, 64, 4000), 0.5f);
    y[10] = 0;
    y[11] = 4000;
    EXPECT_FLOAT_EQ(kit::blockSimilarity(y, yRef, c, cRef, 64, 4000), 0.0f);

    // The fold puts 4k .. 4k + 3 into bin k, over a block with a row stride.
    uint8_t block[3 * 8] = {0, 1, 2, 3, 4, 255, 9, 9, 0, 0, 0, 0, 0, 0, 9, 9, 7, 7, 7, 7, 7, 7, 9, 9};
    float folded[64];
    kit::countFolded(block, 6, 3, 8, folded);
    EXPECT_EQ(folded[0], 4 + 6);
    EXPECT_EQ(folded[1], 1 + 6);
    EXPECT_EQ(folded[63], 1);
}

TEST_F(MotionDetectionTest, StillSceneNeverReports) {
    warmUp();
    for (int i = 0; i < 20; ++i) EXPECT_EQ(detector.detect(*still, 0, 0.15), kNone);
}

TEST_F(MotionDetectionTest, ReportsTheOutermostChangedColumns) {
    struct Case {
        const char* name;
        std::vector<PixelBox> boxes;
        double cropX;
        MotionResult expected;
    } cases[] = {
        {"box over columns 5-7, rows 1-2", {gridBox(5, 7, 1, 2)}, 0, {5, 7, 1, 1}},
        {"isolated columns cross", {gridBox(3, 3, 2, 2), gridBox(8, 8, 0, 0)}, 0, {8, 3, 2, 0}},
        {"one pair wins on both sides", {gridBox(3, 3, 2, 2), gridBox(8, 9, 4, 4)}, 0, {8, 9, 2, 4}},
        {"topmost row of the outer column", {gridBox(4, 4, 3, 3), gridBox(4, 5, 1, 1)}, 0, {4, 5, 1, 1}},
        {"column 0 needs no left neighbour", {gridBox(0, 0, 0, 0), gridBox(6, 6, 0, 0)}, 0, {6, 0, 0, 0}},
        {"crop at half the frame", {gridBox(20, 20, 2, 2)}, 0.5, {4, 4, 2, 2}},
        {"last crop start", {gridBox(30, 31, 0, 4)}, 0.625, {10, 11, 0, 0}},
        {"outside the crop is not seen", {gridBox(2, 3, 0, 4)}, 0.5, kNone},
        {"rows above the grid", {{0, 0, 1280, 110}}, 0, kNone},
        {"rows below the grid", {{0, 610, 1280, 720}}, 0, kNone},
        {"less than a fifth of a block", {{200, 110, 207, 609}}, 0, kNone},
    };
    for (const auto& c : cases) {
        auto fresh = std::make_unique<MotionDetection>();
        for (int i = 0; i < 11; ++i) fresh->detect(*still, c.cropX, 0.15);
        EXPECT_EQ(fresh->detect(*sceneFrame(0, c.boxes), c.cropX, 0.15), c.expected) << c.name;
    }
}

// Besides what it reports, a call tells how unlike its reference each column's least similar block
// was: a block a quarter covered is three quarters like it (the luma and the chroma each keep the
// square root of that), which places an edge inside its column.
TEST_F(MotionDetectionTest, EachColumnTellsHowMuchOfItChanged) {
    warmUp();
    // Column 5 covered in row 1, column 6 a quarter (10 of its 40 pixels), in rows 1 and 2.
    EXPECT_EQ(with({{200, 210, 240, 310}, {240, 210, 250, 410}}), (MotionResult{5, 6, 1, 1}));
    EXPECT_NEAR(detector.columnSimilarity(5), 0.0f, 1e-6);
    EXPECT_NEAR(detector.columnSimilarity(6), 0.75f, 0.01);
    EXPECT_NEAR(detector.columnSimilarity(7), 1.0f, 1e-6);
    // Columns the call did not examine say nothing changed, whatever an earlier call found there.
    EXPECT_EQ(with({}, 0.5), kNone);
    for (int c : {5, 6, 15, 28}) EXPECT_EQ(detector.columnSimilarity(c), 1.0f) << c;
    EXPECT_EQ(detector.columnSimilarity(-1), 1.0f);
    EXPECT_EQ(detector.columnSimilarity(MotionDetection::kColumns), 1.0f);
}

TEST_F(MotionDetectionTest, WarmUpAfterRestart) {
    // The call right after a restart takes every column as reference and reports nothing.
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(with({gridBox(0, 31, 0, 4)}, 0.5), kNone) << "call " << i;
        EXPECT_EQ(detector.frameCount(), i + 1);
        if (i == 0) {
            EXPECT_EQ(detector.buffX0(), 16);
        }
    }
    // Every block of the crop was replaced by the full box in calls 2 to 4: the twelfth call
    // sees the still scene as a change everywhere in the crop.
    EXPECT_EQ(detector.detect(*still, 0.5, 0.15), (MotionResult{0, 11, 0, 0}));

    detector.restart();
    EXPECT_EQ(detector.frameCount(), 0);
    // A fresh start rebuilds all 32 columns, also those outside the crop.
    EXPECT_EQ(detector.detect(*still, 0.0, 0.15), kNone);
    for (int i = 0; i < 10; ++i) detector.detect(*still, 0.5, 0.15);
    EXPECT_EQ(with({gridBox(20, 21, 0, 0)}, 0.5), (MotionResult{4, 5, 0, 0}));
}

TEST_F(MotionDetectionTest, UnusableFramesAndCropsAnswerNoMotionAndKeepTheCount) {
    warmUp();
    const auto moving = std::vector<PixelBox>{gridBox(5, 7, 1, 2)};
    struct Case {
        const char* name;
        image::FramePtr frame;
        double cropX;
    } cases[] = {
        {"no pixels", image::Frame::withoutPixels(0), 0},
        {"smaller frame", sceneFrame(0, {{0, 0, 640, 360}}, 640, 360), 0},
        {"crop starting at column 21", sceneFrame(0, moving), 21.0 / 32},
        {"crop left of the grid", sceneFrame(0, moving), -1.0 / 32},
        {"crop not a number", sceneFrame(0, moving), std::nan("")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(detector.detect(*c.frame, c.cropX, 0.15), kNone) << c.name;
        EXPECT_EQ(detector.frameCount(), 11) << c.name;
    }
    // Padded rows are read with their own row length.
    EXPECT_EQ(detector.detect(*sceneFrame(0, moving, 1280, 720, 64), 0, 0.15), (MotionResult{5, 7, 1, 1}));
}

TEST_F(MotionDetectionTest, SensitivityDecides) {
    warmUp();
    detector.setSensitivity(0.1f);  // a half-covered block (similarity 0.5) is no change now
    EXPECT_EQ(with({{200, 110, 220, 609}}), kNone);
    detector.setSensitivity(0.8f);
    EXPECT_EQ(with({{200, 110, 220, 609}, {240, 110, 260, 609}}), (MotionResult{5, 6, 0, 0}));
}

}  // namespace
