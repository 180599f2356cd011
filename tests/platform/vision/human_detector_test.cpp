/*
 * Runs the detector from makeHumanDetector() on a real photograph, on drawn pictures without
 * people and on crops it cannot use. Each picture becomes a frame through frameFromBgr, and
 * detect() gets that frame with a crop in pixels. The results keep two outcomes apart: a request
 * that failed, and one that succeeded but found nobody.
 */
#include "platform/vision/human_detector.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/vision/nv12_crop.h"

namespace vision {
namespace {

const std::filesystem::path kPerson = std::filesystem::path(QUORVEX_DARKNET_DATA) / "data/person.jpg";

// person.jpg: a woman standing upright at the centre left, beside a dog and a horse.
TEST(HumanDetector, FindsAClearlyVisiblePersonAboveHalfConfidence) {
    const cv::Mat bgr = cv::imread(kPerson.string(), cv::IMREAD_COLOR);
    if (bgr.empty()) GTEST_SKIP() << "no " << kPerson;
    // Clearing the lowest bit makes both sides even (641 becomes 640), so each 2x2 block that
    // shares a chroma pair is whole. The 8 adds padding bytes to each row, so the row length
    // differs from the width.
    const auto frame = frameFromBgr(bgr(cv::Rect(0, 0, bgr.cols & ~1, bgr.rows & ~1)).clone(), 0, 8);
    const auto detector = makeHumanDetector();
    ASSERT_TRUE(detector->available());

    const Detection whole = detector->detect(*frame, {0, 0, frame->width(), frame->height()});
    ASSERT_FALSE(whole.failed()) << whole.error;
    ASSERT_FALSE(whole.observations.empty());
    const Observation& person = whole.observations.front();
    EXPECT_GT(person.confidence, 0.5);
    EXPECT_LE(person.confidence, 1.0);
    EXPECT_TRUE(person.labels.empty());
    const double centreX = person.boundingBox.x + person.boundingBox.width / 2;
    EXPECT_GT(centreX, 0.25);
    EXPECT_LT(centreX, 0.55);
    EXPECT_GT(person.boundingBox.height, 0.5);

    // In a crop around her the box is normalised to the crop and the same person is found.
    const PixelRect crop{100, 40, 280, 380};
    const Detection inCrop = detector->detect(*frame, crop);
    ASSERT_FALSE(inCrop.observations.empty());
    const NormalizedRect& b = inCrop.observations.front().boundingBox;
    // Takes the box back to frame pixels: a b.x of 0.25 would be 100 + 0.25 x 280 = 170.
    const double frameLeft = crop.x + b.x * crop.width;
    EXPECT_NEAR(frameLeft, person.boundingBox.x * frame->width(), 24);
    EXPECT_GT(inCrop.observations.front().confidence, 0.5);
}

TEST(HumanDetector, FindsNobodyInPicturesWithoutPeople) {
    cv::Mat gradient(480, 320, CV_8UC3);
    // Over 480 rows y / 2 runs from 0 to 239, so both changing channels stay within a byte.
    for (int y = 0; y < gradient.rows; ++y) gradient.row(y).setTo(cv::Scalar(y / 2, 128, 255 - y / 2));
    cv::Mat shapes(480, 320, CV_8UC3, cv::Scalar(30, 90, 60));
    cv::rectangle(shapes, cv::Rect(40, 60, 200, 120), cv::Scalar(220, 220, 220), cv::FILLED);  // a parked car's size
    cv::circle(shapes, cv::Point(160, 330), 70, cv::Scalar(10, 10, 200), cv::FILLED);
    const auto detector = makeHumanDetector();
    for (const cv::Mat& picture : {gradient, shapes}) {
        const auto frame = frameFromBgr(picture, 0);
        const Detection d = detector->detect(*frame, {0, 0, 320, 480});
        EXPECT_FALSE(d.failed());
        EXPECT_TRUE(d.observations.empty());
    }
}

TEST(HumanDetector, CropsSmallerThanAPersonWindowFindNothingAndBadCropsFail) {
    const auto frame = frameFromBgr(cv::Mat(200, 200, CV_8UC3, cv::Scalar(100, 100, 100)), 0);
    const auto detector = makeHumanDetector();
    // 60 columns are too narrow for a person window even though the height would do; that counts
    // as nobody found, not as an error.
    const Detection small = detector->detect(*frame, {0, 0, 60, 200});
    EXPECT_FALSE(small.failed());
    EXPECT_TRUE(small.observations.empty());
    // Columns 150 to 249 run past the 200 the frame has.
    EXPECT_TRUE(detector->detect(*frame, {150, 0, 100, 100}).failed());
    EXPECT_TRUE(detector->detect(*image::Frame::withoutPixels(0), {0, 0, 64, 128}).failed());
}

}  // namespace
}  // namespace vision
