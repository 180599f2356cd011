#include "platform/vision/object_tracker.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "platform/vision/nv12_crop.h"
#include "platform/vision/template_tracker.h"

namespace vision {
namespace {

constexpr int kWidth = 320, kHeight = 180;

// A fixed noisy background with a checkered 40 x 30 block whose top-left corner is at (x, y).
image::FramePtr sceneWithBlock(int x, int y, bool block = true) {
    cv::Mat bgr(kHeight, kWidth, CV_8UC3);
    cv::RNG rng(7);
    rng.fill(bgr, cv::RNG::UNIFORM, cv::Scalar(60, 60, 60), cv::Scalar(120, 120, 120));
    cv::GaussianBlur(bgr, bgr, cv::Size(5, 5), 0);
    if (block)
        for (int r = 0; r < 30; ++r)
            for (int c = 0; c < 40; ++c)
                bgr.at<cv::Vec3b>(y + r, x + c) =
                    ((r / 6 + c / 8) % 2) ? cv::Vec3b(20, 40, 230) : cv::Vec3b(240, 230, 30);
    return frameFromBgr(bgr, 0);
}

NormalizedRect blockBox(int x, int y) { return normalizeBox(x, y, x + 40, y + 30, kWidth, kHeight); }

// What every object tracker does, whichever it is.
struct Kind {
    const char* name;
    ObjectTrackerPtr (*make)();
};
const Kind kKinds[] = {{"CSRT", makeCsrtTracker}, {"template", makeTemplateTracker}};

TEST(ObjectTracker, FollowsAMovingObjectWithHighConfidence) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        const auto tracker = kind.make();
        NormalizedRect last = blockBox(40, 70);
        const Detection seeded = tracker->track(*sceneWithBlock(40, 70), last);
        ASSERT_EQ(seeded.observations.size(), 1u) << seeded.error;
        for (int step = 1; step <= 8; ++step) {
            const int x = 40 + 12 * step, y = 70 + 2 * step;
            const Detection d = tracker->track(*sceneWithBlock(x, y), last);
            ASSERT_EQ(d.observations.size(), 1u) << "step " << step << " " << d.error;
            const Observation& o = d.observations.front();
            EXPECT_NEAR(o.boundingBox.x * kWidth, x, 4) << "step " << step;
            // Origin bottom-left: the box's bottom edge is at kHeight - (y + 30).
            EXPECT_NEAR(o.boundingBox.y * kHeight, kHeight - (y + 30), 4) << "step " << step;
            EXPECT_GT(o.confidence, 0.7) << "step " << step << " box " << o.boundingBox.x * kWidth << " " << o.boundingBox.width * kWidth << " x " << o.boundingBox.height * kHeight;
            last = o.boundingBox;
        }
        // The object gone: whatever the tracker still holds no longer looks like the seed.
        const Detection gone = tracker->track(*sceneWithBlock(0, 0, false), last);
        ASSERT_FALSE(gone.failed());
        for (const Observation& o : gone.observations) EXPECT_LT(o.confidence, 0.4);
    }
}

TEST(ObjectTracker, ABoxItDidNotReportStartsANewSequence) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        const auto tracker = kind.make();
        tracker->track(*sceneWithBlock(40, 70), blockBox(40, 70));
        // Seeded again elsewhere: the answer is that seed, and tracking goes on from it.
        const Detection reseeded = tracker->track(*sceneWithBlock(200, 40), blockBox(200, 40));
        ASSERT_EQ(reseeded.observations.size(), 1u);
        EXPECT_NEAR(reseeded.observations.front().boundingBox.x * kWidth, 200, 1);
        const Detection next = tracker->track(*sceneWithBlock(210, 40), reseeded.observations.front().boundingBox);
        ASSERT_EQ(next.observations.size(), 1u);
        EXPECT_NEAR(next.observations.front().boundingBox.x * kWidth, 210, 4);
    }
}

TEST(ObjectTracker, RefusesSeedsOutsideTheFrameAndFramesWithoutPixels) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        const auto tracker = kind.make();
        EXPECT_TRUE(tracker->track(*sceneWithBlock(40, 70), {1.5, 0.2, 0.1, 0.1}).failed());
        EXPECT_TRUE(tracker->track(*sceneWithBlock(40, 70), {0.2, 0.2, 0, 0.1}).failed());
        EXPECT_TRUE(tracker->track(*image::Frame::withoutPixels(0), blockBox(40, 70)).failed());
    }
}

// The tracker converts only the region it reads around the object: its answers are those of the
// whole frame converted, frame by frame, as the object crosses a full-size frame and leaves it.
TEST(ObjectTracker, ConvertingTheRegionAroundTheObjectGivesTheWholeFramesAnswers) {
    constexpr int kW = 1280, kH = 720, kSide = 90;
    cv::Mat background(kH, kW, CV_8UC3);
    cv::RNG rng(11);
    rng.fill(background, cv::RNG::UNIFORM, cv::Scalar(40, 60, 60), cv::Scalar(140, 120, 130));
    cv::GaussianBlur(background, background, cv::Size(7, 7), 0);
    const auto scene = [&](int x, int y) {
        cv::Mat bgr = background.clone();
        // A yellow square holding a red disc and a dark bar: nothing repeats within it.
        cv::rectangle(bgr, cv::Rect(x, y, kSide, kSide), cv::Scalar(240, 230, 30), cv::FILLED);
        cv::circle(bgr, cv::Point(x + kSide / 3, y + kSide / 3), kSide / 4, cv::Scalar(20, 40, 230), cv::FILLED);
        cv::rectangle(bgr, cv::Rect(x + kSide / 2, y + kSide * 2 / 3, kSide / 2, kSide / 6), cv::Scalar(30, 30, 30),
                      cv::FILLED);
        return frameFromBgr(bgr, 0);
    };
    const auto region = makeCsrtTracker();
    const auto whole = makeCsrtTrackerWith({.wholeFrame = true});
    NormalizedRect lastRegion = normalizeBox(1040, 600, 1040 + kSide, 600 + kSide, kW, kH), lastWhole = lastRegion;
    // Down and to the right, out of the bottom-right corner.
    for (int step = 0; step <= 16; ++step) {
        const auto frame = scene(1040 + 14 * step, 600 + 3 * step);
        const Detection a = region->track(*frame, lastRegion), b = whole->track(*frame, lastWhole);
        ASSERT_EQ(a.observations.size(), b.observations.size()) << step;
        if (a.observations.empty()) break;
        const Observation &oa = a.observations.front(), &ob = b.observations.front();
        EXPECT_EQ(oa.boundingBox.x, ob.boundingBox.x) << step;
        EXPECT_EQ(oa.boundingBox.y, ob.boundingBox.y) << step;
        EXPECT_EQ(oa.boundingBox.width, ob.boundingBox.width) << step;
        EXPECT_EQ(oa.boundingBox.height, ob.boundingBox.height) << step;
        EXPECT_EQ(oa.confidence, ob.confidence) << step;
        if (step > 0 && step < 6) {
            EXPECT_NEAR(oa.boundingBox.x * kW, 1040 + 14 * step, 4) << step;
        }
        lastRegion = oa.boundingBox;
        lastWhole = ob.boundingBox;
    }
}

}  // namespace
}  // namespace vision
