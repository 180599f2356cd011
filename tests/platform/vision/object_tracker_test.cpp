#include "platform/vision/object_tracker.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "platform/vision/nv12_crop.h"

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

TEST(ObjectTracker, FollowsAMovingObjectWithHighConfidence) {
    const auto tracker = makeObjectTracker();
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

TEST(ObjectTracker, ABoxItDidNotReportStartsANewSequence) {
    const auto tracker = makeObjectTracker();
    tracker->track(*sceneWithBlock(40, 70), blockBox(40, 70));
    // Seeded again elsewhere: the answer is that seed, and tracking goes on from it.
    const Detection reseeded = tracker->track(*sceneWithBlock(200, 40), blockBox(200, 40));
    ASSERT_EQ(reseeded.observations.size(), 1u);
    EXPECT_NEAR(reseeded.observations.front().boundingBox.x * kWidth, 200, 1);
    const Detection next = tracker->track(*sceneWithBlock(210, 40), reseeded.observations.front().boundingBox);
    ASSERT_EQ(next.observations.size(), 1u);
    EXPECT_NEAR(next.observations.front().boundingBox.x * kWidth, 210, 4);
}

TEST(ObjectTracker, RefusesSeedsOutsideTheFrameAndFramesWithoutPixels) {
    const auto tracker = makeObjectTracker();
    EXPECT_TRUE(tracker->track(*sceneWithBlock(40, 70), {1.5, 0.2, 0.1, 0.1}).failed());
    EXPECT_TRUE(tracker->track(*sceneWithBlock(40, 70), {0.2, 0.2, 0, 0.1}).failed());
    EXPECT_TRUE(tracker->track(*image::Frame::withoutPixels(0), blockBox(40, 70)).failed());
}

}  // namespace
}  // namespace vision
