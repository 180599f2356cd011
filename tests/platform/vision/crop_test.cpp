#include <gtest/gtest.h>

#include <cmath>
#include <opencv2/imgproc.hpp>

#include "platform/vision/nv12_crop.h"

namespace vision {
namespace {

TEST(PixelRectForNormalizedRect, FlipsTheOriginAndRoundsOutwards) {
    struct Case {
        NormalizedRect in;
        PixelRect out;
    };
    const Case cases[] = {
        {{0, 0.15, 0.5, 0.7}, {0, 108, 640, 504}},       // left entry crop of object mode
        {{0.625, 0.15, 0.375, 0.7}, {800, 108, 480, 504}},
        {{0.5, 0.1, 0.5, 0.3}, {640, 432, 640, 216}},      // low in the picture = high row numbers
        {{0.1001, 0.5, 0.2, 0.25}, {128, 180, 257, 180}},  // partial pixels are included
        {{-0.2, -0.5, 0.5, 1.0}, {0, 360, 384, 360}},      // clipped to the picture
        {{0.9, 0.2, 0.5, 0.2}, {1152, 432, 128, 144}},
        {{1.2, 0.2, 0.3, 0.3}, {}},                        // wholly outside
        {{0.2, 0.2, 0, 0.3}, {}},                          // empty
        {{NAN, 0.2, 0.3, 0.3}, {}},
    };
    for (const Case& c : cases) {
        const PixelRect r = pixelRectForNormalizedRect(c.in, 1280, 720);
        EXPECT_EQ(r.x, c.out.x) << c.in.x << "," << c.in.y;
        EXPECT_EQ(r.y, c.out.y) << c.in.x << "," << c.in.y;
        EXPECT_EQ(r.width, c.out.width) << c.in.x << "," << c.in.y;
        EXPECT_EQ(r.height, c.out.height) << c.in.x << "," << c.in.y;
    }
}

TEST(NormalizeBox, PutsTheOriginBottomLeftAndClips) {
    const NormalizedRect top = normalizeBox(30, 0, 60, 20, 300, 200);  // a box touching the top edge
    EXPECT_DOUBLE_EQ(top.x, 0.1);
    EXPECT_DOUBLE_EQ(top.y, 0.9);
    EXPECT_DOUBLE_EQ(top.width, 0.1);
    EXPECT_DOUBLE_EQ(top.height, 0.1);
    const NormalizedRect over = normalizeBox(-30, 150, 330, 260, 300, 200);
    EXPECT_DOUBLE_EQ(over.x, 0.0);
    EXPECT_DOUBLE_EQ(over.y, 0.0);
    EXPECT_DOUBLE_EQ(over.width, 1.0);
    EXPECT_DOUBLE_EQ(over.height, 0.25);
}

// A picture whose every pixel differs from its neighbours, so a crop cut one pixel off shows.
cv::Mat patternPicture(int width, int height) {
    cv::Mat bgr(height, width, CV_8UC3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bgr.at<cv::Vec3b>(y, x) = cv::Vec3b(uint8_t(x * 7 + y * 3), uint8_t(200 - y * 5 + x), uint8_t(x * y));
    return bgr;
}

TEST(CropToRgb, MatchesTheWholeFrameAtOddOffsetsAndPaddedRows) {
    const auto frame = frameFromBgr(patternPicture(64, 48), 0, 13);
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->lumaRowBytes(), 77);
    const PixelRect whole{0, 0, 64, 48};
    const cv::Mat all = cropToRgb(*frame, whole).clone();
    for (const PixelRect crop : {PixelRect{3, 5, 7, 9}, PixelRect{0, 0, 64, 48}, PixelRect{63, 47, 1, 1},
                                 PixelRect{10, 1, 31, 2}}) {
        const cv::Mat part = cropToRgb(*frame, crop);
        ASSERT_EQ(part.cols, crop.width);
        ASSERT_EQ(part.rows, crop.height);
        const cv::Mat expect = all(cv::Rect(crop.x, crop.y, crop.width, crop.height));
        EXPECT_EQ(cv::norm(part, expect, cv::NORM_INF), 0) << crop.x << "," << crop.y;
        const cv::Mat grey = cropToGrey(*frame, crop);
        EXPECT_EQ(grey.at<uint8_t>(0, 0), frame->luma()[crop.y * frame->lumaRowBytes() + crop.x]);
    }
}

TEST(CheckCrop, RefusesWhatIsNotInsideAFrameWithPixels) {
    const auto frame = frameFromBgr(patternPicture(64, 48), 0);
    const auto empty = image::Frame::withoutPixels(0);
    EXPECT_EQ(checkCrop(*frame, {0, 0, 64, 48}), "");
    EXPECT_NE(checkCrop(*frame, {0, 0, 65, 48}), "");
    EXPECT_NE(checkCrop(*frame, {-1, 0, 10, 10}), "");
    EXPECT_NE(checkCrop(*frame, {60, 40, 5, 5}), "");
    EXPECT_NE(checkCrop(*frame, {10, 10, 0, 5}), "");
    EXPECT_NE(checkCrop(*frame, {2147483600, 0, 100, 10}), "");  // no overflow into the frame
    EXPECT_NE(checkCrop(*empty, {0, 0, 1, 1}), "");
}

}  // namespace
}  // namespace vision
