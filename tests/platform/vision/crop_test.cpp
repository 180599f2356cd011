#include <gtest/gtest.h>

#include <cmath>
#include <opencv2/imgproc.hpp>

#include "platform/image/convert.h"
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

// An NV12 frame of any size whose luma runs through the extremes (8 and 245 among them) and whose
// chroma differs from pair to pair, rows padded.
image::FramePtr extremesFrame(int width, int height) {
    const int lumaRow = width + 3, pairs = width / 2 + width % 2, chromaRow = 2 * pairs + 5;
    std::vector<uint8_t> luma(size_t(lumaRow) * height), chroma(size_t(chromaRow) * (height / 2 + height % 2));
    const uint8_t levels[] = {8, 245, 0, 255, 16, 235, 100};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) luma[size_t(y) * lumaRow + x] = levels[(x + 3 * y) % 7];
    for (int y = 0; y < height / 2 + height % 2; ++y)
        for (int x = 0; x < pairs; ++x) {
            chroma[size_t(y) * chromaRow + 2 * x] = uint8_t(40 + (x * 37 + y * 11) % 180);
            chroma[size_t(y) * chromaRow + 2 * x + 1] = uint8_t(30 + (x * 13 + y * 29) % 200);
        }
    return image::Frame::nv12(width, height, std::move(luma), lumaRow, std::move(chroma), chromaRow, 0);
}

// Camera frames are full range: every crop pixel is what the full-range conversion gives, shadows
// and highlights included, never clipped as if 16 were black and 235 white.
TEST(CropToRgb, ConvertsAsFullRange) {
    struct Case {
        int width, height;
        PixelRect crop;
    };
    const Case cases[] = {
        {64, 48, {0, 0, 64, 48}}, {64, 48, {3, 5, 37, 9}}, {64, 48, {17, 1, 16, 2}}, {64, 48, {63, 47, 1, 1}},
        {1280, 720, {640, 72, 640, 576}}, {7, 5, {0, 0, 7, 5}}, {853, 481, {800, 470, 53, 11}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " crop at " << c.crop.x << "," << c.crop.y
                                        << " " << c.crop.width << "x" << c.crop.height);
        const auto frame = extremesFrame(c.width, c.height);
        ASSERT_TRUE(frame);
        const auto whole = image::toBgra(*frame, image::YuvRange::full);
        ASSERT_TRUE(whole);
        ASSERT_EQ(checkCrop(*frame, c.crop), "");
        const cv::Mat rgb = cropToRgb(*frame, c.crop);
        ASSERT_EQ(rgb.type(), CV_8UC3);
        ASSERT_EQ(rgb.cols, c.crop.width);
        ASSERT_EQ(rgb.rows, c.crop.height);
        int worst = 0;
        for (int y = 0; y < c.crop.height; ++y)
            for (int x = 0; x < c.crop.width; ++x) {
                const uint8_t* expected = whole->row(c.crop.y + y) + 4 * (c.crop.x + x);  // B, G, R
                const cv::Vec3b got = rgb.at<cv::Vec3b>(y, x);
                for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(int(got[k]) - int(expected[2 - k])));
            }
        EXPECT_LE(worst, 1);
    }

    // Grey 8 and 245 stay 8 and 245; a known colour comes out as the full-range matrix says.
    struct Pixel {
        uint8_t y, cb, cr;
        cv::Vec3b rgb;
    };
    const Pixel pixels[] = {
        {8, 128, 128, {8, 8, 8}}, {245, 128, 128, {245, 245, 245}}, {76, 85, 255, {254, 0, 0}}, {8, 160, 110, {0, 10, 65}},
    };
    for (const Pixel& p : pixels) {
        std::vector<uint8_t> chroma(8);
        for (size_t i = 0; i < chroma.size(); i += 2) chroma[i] = p.cb, chroma[i + 1] = p.cr;
        const auto frame = image::Frame::nv12(4, 4, std::vector<uint8_t>(16, p.y), 4, chroma, 4, 0);
        const cv::Vec3b got = cropToRgb(*frame, {1, 1, 2, 2}).at<cv::Vec3b>(1, 1);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], p.rgb[k], 1) << int(p.y) << " " << k;
    }
}

// Pictures made into frames for the detectors are full range too, like the camera's, and the crop
// turns them back into the picture.
TEST(FrameFromBgr, GivesFullRangeFramesTheCropTurnsBack) {
    struct Case {
        cv::Scalar bgr;
        int luma;
    };
    const Case cases[] = {{{0, 0, 0}, 0}, {{255, 255, 255}, 255}, {{200, 120, 40}, 105}, {{30, 250, 10}, 153}};
    for (const Case& c : cases) {
        const auto frame = frameFromBgr(cv::Mat(6, 8, CV_8UC3, c.bgr), 2.5, 7);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->lumaRowBytes(), 15);
        EXPECT_EQ(frame->time(), 2.5);
        EXPECT_NEAR(frame->luma()[3 * 15 + 5], c.luma, 1) << c.bgr;
        const cv::Vec3b back = cropToRgb(*frame, {0, 0, 8, 6}).at<cv::Vec3b>(3, 5);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(back[k], c.bgr[2 - k], 2) << c.bgr << " " << k;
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
