/*
 * Checks the conversion between BGRA pictures and NV12 frames in video and full range. NV12 keeps
 * a luma byte for each pixel and one Cb, Cr pair for each 2 x 2 block, so toNv12 refuses odd sizes
 * while toBgra also accepts frames that have them. Single-colour pictures from uniformFrame and
 * uniformImage let one pixel stand for the whole, and the other tests vary blocks, padding and
 * size. Refused input gives an empty result and a text naming the reason.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/image/convert.h"

namespace {

using image::BgraImage;
using image::YuvRange;

// Expects even sizes. The chroma plane has half the rows but the same w bytes in each, as a
// two-byte pair serves two columns: 4 x 2 pixels take 8 bytes of luma and 4 of chroma.
image::FramePtr uniformFrame(int w, int h, uint8_t y, uint8_t cb, uint8_t cr, double time = 0) {
    std::vector<uint8_t> chroma(size_t(w) * (h / 2));
    for (size_t i = 0; i < chroma.size(); i += 2) {
        chroma[i] = cb;
        chroma[i + 1] = cr;
    }
    return image::Frame::nv12(w, h, std::vector<uint8_t>(size_t(w) * h, y), w, std::move(chroma), w, time);
}

BgraImage uniformImage(int w, int h, uint8_t b, uint8_t g, uint8_t r) {
    BgraImage img = *BgraImage::make(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = img.row(y) + 4 * x;
            p[0] = b, p[1] = g, p[2] = r, p[3] = 255;
        }
    return img;
}

// Reference codes of the BT.601 matrix for the primaries, black and white.
TEST(Convert, KnownColoursInBothRanges) {
    struct Case {
        const char* name;
        uint8_t b, g, r;
        YuvRange range;
        int y, cb, cr;
    };
    // Video range keeps luma within 16 to 235 and chroma within 16 to 240, while full range uses 0
    // to 255; 128 is neutral chroma in both. Full-range red, for example, has luma 0.299 * 255 =
    // 76.
    const Case cases[] = {
        {"black video", 0, 0, 0, YuvRange::video, 16, 128, 128},
        {"white video", 255, 255, 255, YuvRange::video, 235, 128, 128},
        {"red video", 0, 0, 255, YuvRange::video, 81, 90, 240},
        {"green video", 0, 255, 0, YuvRange::video, 145, 54, 34},
        {"blue video", 255, 0, 0, YuvRange::video, 41, 240, 110},
        {"black full", 0, 0, 0, YuvRange::full, 0, 128, 128},
        {"white full", 255, 255, 255, YuvRange::full, 255, 128, 128},
        {"red full", 0, 0, 255, YuvRange::full, 76, 85, 255},
        {"green full", 0, 255, 0, YuvRange::full, 150, 44, 21},
        {"blue full", 255, 0, 0, YuvRange::full, 29, 255, 107},
    };
    for (const Case& c : cases) {
        auto nv12 = image::toNv12(uniformImage(4, 2, c.b, c.g, c.r), c.range);
        ASSERT_TRUE(nv12) << c.name;
        EXPECT_NEAR(nv12->luma()[0], c.y, 1) << c.name;
        EXPECT_NEAR(nv12->chroma()[0], c.cb, 1) << c.name;
        EXPECT_NEAR(nv12->chroma()[1], c.cr, 1) << c.name;

        // Starts from the codes in the table and not from nv12 above, so errors in the two
        // directions cannot cancel each other out.
        auto back = image::toBgra(*uniformFrame(4, 2, uint8_t(c.y), uint8_t(c.cb), uint8_t(c.cr)), c.range);
        ASSERT_TRUE(back) << c.name;
        // The tolerance is wider than for the codes because a rounding error grows on the way
        // back: in full range one step of Cb moves blue by 1.772.
        EXPECT_NEAR(back->pixels[0], c.b, 3) << c.name;
        EXPECT_NEAR(back->pixels[1], c.g, 3) << c.name;
        EXPECT_NEAR(back->pixels[2], c.r, 3) << c.name;
        EXPECT_EQ(back->pixels[3], 255) << c.name;
    }
}

// A picture of uniform 2 x 2 blocks (so subsampling loses nothing) survives BGRA -> NV12 -> BGRA.
TEST(Convert, RoundTripWithinTolerance) {
    const int w = 64, h = 48;
    BgraImage img = *BgraImage::make(w, h, 12.5);
    uint32_t seed = 12345;
    for (int y = 0; y < h; y += 2)
        for (int x = 0; x < w; x += 2) {
            uint8_t c[3];
            // A linear congruential generator with a fixed seed, so the picture is the same in
            // each run. The multiplication wraps at 32 bits, and the top byte is taken because the
            // low bits of such a sequence repeat after a short period.
            for (auto& v : c) v = uint8_t((seed = seed * 1664525 + 1013904223) >> 24);
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    uint8_t* p = img.row(y + dy) + 4 * (x + dx);
                    p[0] = c[0], p[1] = c[1], p[2] = c[2], p[3] = 255;
                }
        }
    // Video range has 220 luma codes instead of 256, so each rounding step weighs more and one
    // more level is allowed.
    for (auto [range, tolerance] : {std::pair{YuvRange::full, 3}, std::pair{YuvRange::video, 4}}) {
        auto nv12 = image::toNv12(img, range);
        ASSERT_TRUE(nv12);
        EXPECT_DOUBLE_EQ(nv12->time(), 12.5);
        auto back = image::toBgra(*nv12, range);
        ASSERT_TRUE(back);
        EXPECT_DOUBLE_EQ(back->time, 12.5);
        int worst = 0;
        // Runs over all four bytes of each pixel, so an alpha other than 255 would count as an
        // error too.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w * 4; ++x) worst = std::max(worst, std::abs(img.row(y)[x] - back->row(y)[x]));
        EXPECT_LE(worst, tolerance) << (range == YuvRange::full ? "full" : "video");
    }
}

TEST(Convert, ReadsPlanesWithPaddedRowsAndReusesTheOutput) {
    // Rows padded beyond the width: the padding must not show up in the picture.
    const int w = 6, h = 4, lumaRow = 16, chromaRow = 10;
    // The padding gets 255 in luma and 0 in chroma, while the picture bytes are all set to 128.
    // Stepping by the width instead of the row length would bring in strong wrong colours.
    std::vector<uint8_t> luma(size_t(lumaRow) * h, 255), chroma(size_t(chromaRow) * h / 2, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) luma[size_t(y) * lumaRow + x] = 128;
    for (int y = 0; y < h / 2; ++y)
        for (int x = 0; x < w; ++x) chroma[size_t(y) * chromaRow + x] = 128;
    auto frame = image::Frame::nv12(w, h, luma, lumaRow, chroma, chromaRow, 3.0);
    ASSERT_TRUE(frame);
    BgraImage out;
    ASSERT_TRUE(image::toBgra(*frame, YuvRange::full, out));
    // The pointer stays the same only if the second conversion, of equal size, writes into the
    // buffer it finds and does not allocate another.
    const uint8_t* before = out.pixels.data();
    ASSERT_TRUE(image::toBgra(*frame, YuvRange::full, out));
    EXPECT_EQ(out.pixels.data(), before);
    // Luma 128 with neutral chroma is mid grey in full range, so blue, green and red must all be
    // exactly 128.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < 3; ++k) ASSERT_EQ(out.row(y)[4 * x + k], 128);
}

// An odd size: the last column and the last row have chroma pairs of their own.
TEST(Convert, OddSizesUseTheChromaOfTheirLastColumnAndRow) {
    // Three columns need two pairs, the second serving column 2 alone, and three rows need two
    // chroma rows in the same way.
    const uint8_t cb[2][2] = {{128, 60}, {200, 90}}, cr[2][2] = {{128, 200}, {60, 240}};
    const int w = 3, h = 3, chromaRow = 5;  // two pairs a row and one byte of padding
    std::vector<uint8_t> chroma(size_t(chromaRow) * 2, 0);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) {
            chroma[size_t(y) * chromaRow + 2 * x] = cb[y][x];
            chroma[size_t(y) * chromaRow + 2 * x + 1] = cr[y][x];
        }
    const auto frame = image::Frame::nv12(w, h, std::vector<uint8_t>(size_t(w) * h, 100), w, chroma, chromaRow, 0);
    ASSERT_TRUE(frame);
    EXPECT_EQ(image::frameProblem(*frame), "");
    const auto out = image::toBgra(*frame, YuvRange::full);
    ASSERT_TRUE(out);
    ASSERT_EQ(out->width, w);
    ASSERT_EQ(out->height, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The expected colour comes from an even frame filled with the pixel's own pair: pixel
            // 2,2 takes cb[1][1] = 90 and cr[1][1] = 240. Blending with neighbouring pairs would
            // fail here.
            const auto expected = image::toBgra(*uniformFrame(2, 2, 100, cb[y / 2][x / 2], cr[y / 2][x / 2]), YuvRange::full);
            for (int k = 0; k < 4; ++k) EXPECT_EQ(out->row(y)[4 * x + k], expected->row(0)[k]) << x << "," << y << " " << k;
        }
    // Too short a chroma row for the last pair is no frame.
    EXPECT_FALSE(image::Frame::nv12(w, h, std::vector<uint8_t>(size_t(w) * h), w, std::vector<uint8_t>(6), 3, 0));
}

TEST(Convert, BadInputGivesAClearError) {
    std::string error;
    // This frame is made with a time and no planes, so the conversion has to refuse it before
    // reading any luma or chroma.
    EXPECT_FALSE(image::toBgra(*image::Frame::withoutPixels(1.0), YuvRange::full, &error));
    EXPECT_NE(error.find("no pixels"), std::string::npos);

    EXPECT_EQ(image::frameProblem(*uniformFrame(640, 480, 0, 128, 128), 1280, 720),
              "the frame is 640 x 480, expected 1280 x 720");
    EXPECT_EQ(image::frameProblem(*uniformFrame(1280, 720, 0, 128, 128), 1280, 720), "");

    struct Case {
        const char* name;
        int width, height, rowBytes;
        size_t bytes;
        const char* says;
    };
    // Each case breaks one rule and keeps the rest consistent. Rows of 18 bytes are no multiple of
    // 4; rows of 12 are, but hold only three of the four pixels; and four rows of 16 need 64 bytes
    // where 60 are given.
    const Case cases[] = {
        {"odd width", 5, 4, 20, 80, "not an even size"},
        {"odd height", 4, 3, 16, 48, "not an even size"},
        {"odd row length", 4, 4, 18, 72, "not a whole number of pixels"},
        {"short rows", 4, 4, 12, 48, "shorter than 4 pixels"},
        {"short buffer", 4, 4, 16, 60, "shorter than its rows"},
        {"empty", 0, 0, 0, 0, "empty"},
    };
    for (const Case& c : cases) {
        BgraImage img;
        img.width = c.width;
        img.height = c.height;
        img.rowBytes = c.rowBytes;
        img.pixels.assign(c.bytes, 0);
        // The string is shared by all cases, so a message left from the case before could
        // otherwise satisfy the check below.
        error.clear();
        EXPECT_FALSE(image::toNv12(img, YuvRange::full, &error)) << c.name;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
    }
}

}  // namespace
