/*
 * Takes generated pictures through the JPEG and PNG codecs in memory and back, and checks the
 * description text kept in a JPEG's EXIF block. JPEG loses detail, so its result is scored with
 * meanError, while PNG must match byte for byte. Damaged data and inconsistent pictures must give
 * an empty result together with an error text. Rows are reached through row(y), since rowBytes may
 * be larger than four bytes a pixel.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/image/codec.h"
#include "platform/image/exif.h"

namespace {

using image::BgraImage;
using image::Bytes;

// A smooth picture with some detail, alpha varying for the PNG test.
BgraImage testPicture(int w = 96, int h = 64) {
    BgraImage img = *BgraImage::make(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = img.row(y) + 4 * x;
            p[0] = uint8_t(x * 255 / w);
            p[1] = uint8_t(y * 255 / h);
            // Stays between 28 and 228, so the cast to a byte never wraps and the picture stays
            // smooth.
            p[2] = uint8_t(128 + 100 * std::sin((x + y) / 9.0));
            p[3] = uint8_t((x * 7 + y) % 256);
        }
    return img;
}

double meanError(const BgraImage& a, const BgraImage& b) {
    double sum = 0;
    // Compares B, G and R and leaves out alpha, which JPEG does not store. Both pictures must have
    // the size of a. The result is the mean difference per channel, in steps of 0 to 255.
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            for (int k = 0; k < 3; ++k) sum += std::abs(a.row(y)[4 * x + k] - b.row(y)[4 * x + k]);
    return sum / (a.width * a.height * 3.0);
}

TEST(Jpeg, RoundTripHonoursTheQuality) {
    const BgraImage img = testPicture();
    auto low = image::encodeJpeg(img, 15), high = image::encodeJpeg(img, 95);
    ASSERT_TRUE(low && high);
    EXPECT_LT(low->size(), high->size());
    auto lowBack = image::decodeJpeg(*low), highBack = image::decodeJpeg(*high);
    ASSERT_TRUE(lowBack && highBack);
    EXPECT_EQ(highBack->width, 96);
    EXPECT_EQ(highBack->height, 64);
    // Alpha is 0 at this pixel in the source; the decoder fills in opaque 255.
    EXPECT_EQ(highBack->pixels[3], 255);
    EXPECT_LT(meanError(img, *highBack), 2.0);
    EXPECT_GT(meanError(img, *lowBack), meanError(img, *highBack));
}

TEST(Png, RoundTripIsExactIncludingAlpha) {
    BgraImage img = testPicture(33, 17);
    img.rowBytes += 8;  // padded rows are read as rows, the padding is not stored
    img.pixels.resize(size_t(img.rowBytes) * img.height);
    // Spreads the rows from 132 to 140 bytes, last row first, because each moves to a higher
    // address and would otherwise overwrite rows not yet moved. Row 1 goes from byte 132 to byte
    // 140, onto its own old place, hence memmove.
    for (int y = img.height - 1; y >= 0; --y)
        std::memmove(img.pixels.data() + size_t(img.rowBytes) * y, img.pixels.data() + size_t(33 * 4) * y, 33 * 4);
    auto png = image::encodePng(img);
    ASSERT_TRUE(png);
    auto back = image::decodePng(*png);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->width, 33);
    ASSERT_EQ(back->height, 17);
    // Compares 132 bytes a row, because the decoded picture need not have the 140-byte rows of the
    // source.
    for (int y = 0; y < 17; ++y) ASSERT_EQ(std::memcmp(back->row(y), img.row(y), 33 * 4), 0) << "row " << y;
}

TEST(Jpeg, DescriptionTagRoundTrip) {
    const BgraImage img = testPicture(32, 16);
    // An EXIF entry has four bytes for its value. "abc" and its closing zero just fit there, while
    // "abcd" needs five and must be stored elsewhere and reached by an offset. 60000 characters
    // come close to what one JPEG segment can hold.
    const std::string cases[] = {
        "a", "abc" /* fits inside its directory entry */, "abcd", "42.7 km/h  Sat 12 Dec 2026 16:04",
        "Geschwindigkeit: 42,7 km/h \xe2\x80\x94 \xc3\xa4\xc3\xb6\xc3\xbc", std::string(60000, 'x')};
    for (const std::string& text : cases) {
        std::string error;
        auto jpeg = image::encodeJpeg(img, 80, text, &error);
        ASSERT_TRUE(jpeg) << error;
        EXPECT_EQ(image::jpegDescription(*jpeg), text) << text.substr(0, 40);
        EXPECT_TRUE(image::decodeJpeg(*jpeg)) << "still a readable picture";
    }
    auto plain = image::encodeJpeg(img, 80);
    ASSERT_TRUE(plain);
    EXPECT_EQ(image::jpegDescription(*plain), std::nullopt);

    std::string error;
    // A JPEG segment gives its length in 16 bits, at most 65535, so 70000 characters cannot be
    // stored and must be refused, not cut short.
    EXPECT_FALSE(image::encodeJpeg(img, 80, std::string(70000, 'x'), &error));
    EXPECT_NE(error.find("too long"), std::string::npos);
}

TEST(Exif, ReadsBigEndianBlocksAndRejectsBrokenOffsets) {
    // "Exif\0\0", big-endian TIFF header, one entry: ImageDescription, ASCII, 6 bytes at offset 26.
    const uint8_t be[] = {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x0E, 0, 2,
                          0, 0, 0, 6, 0, 0, 0, 26, 0, 0, 0, 0, 'h', 'e', 'l', 'l', 'o', 0};
    // Offsets count from the byte-order mark at index 6, so 26 means index 32, where the 'h'
    // stands. The count of 6 includes the closing zero, which is not part of the result.
    EXPECT_EQ(image::exif::readDescription(be, sizeof be), "hello");

    struct Case {
        const char* name;
        size_t at;
        uint8_t value;
    };
    // Each case changes one byte of the good block. At index 23, for example, the count becomes
    // 60, and 26 + 60 = 86 lies far beyond the 32 bytes that follow the "Exif" prefix.
    const Case broken[] = {
        {"text beyond the block", 27, 200},
        {"count beyond the block", 23, 60},
        {"directory beyond the block", 13, 250},
        {"no entries", 15, 0},
        {"other tag", 17, 0x0F},
        {"not ASCII", 19, 7},
        {"bad byte order", 6, 'X'},
    };
    for (const Case& c : broken) {
        uint8_t copy[sizeof be];
        std::memcpy(copy, be, sizeof be);
        copy[c.at] = c.value;
        EXPECT_EQ(image::exif::readDescription(copy, sizeof copy), std::nullopt) << c.name;
    }
    // Even n = 37, which loses nothing but the closing zero, must fail, because the count still
    // claims 6 bytes.
    for (size_t n = 0; n < sizeof be; ++n) EXPECT_EQ(image::exif::readDescription(be, n), std::nullopt) << n;
}

TEST(Codecs, DamagedDataGivesAnError) {
    const BgraImage img = testPicture();
    const Bytes jpeg = *image::encodeJpeg(img, 80, "speed");
    const Bytes png = *image::encodePng(img);
    struct Case {
        const char* name;
        Bytes data;
        bool isPng;
    };
    const Case cases[] = {
        {"empty jpeg", {}, false},
        {"text as jpeg", Bytes{'h', 'e', 'l', 'l', 'o'}, false},
        {"truncated jpeg", Bytes(jpeg.begin(), jpeg.begin() + long(jpeg.size() / 2)), false},
        {"header only jpeg", Bytes(jpeg.begin(), jpeg.begin() + 40), false},
        {"empty png", {}, true},
        {"jpeg as png", jpeg, true},
        {"truncated png", Bytes(png.begin(), png.begin() + long(png.size() / 2)), true},
    };
    for (const Case& c : cases) {
        std::string error;
        const bool decoded = c.isPng ? bool(image::decodePng(c.data, &error)) : bool(image::decodeJpeg(c.data, &error));
        EXPECT_FALSE(decoded) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
        // Tag lookup on damaged data never reads past the end.
        (void)image::jpegDescription(c.data);
    }
    // Cuts the data at each of the first 200 lengths, through markers and the EXIF block. The
    // results are ignored; what counts is that no length field leads the lookup past the end of
    // its copy.
    for (size_t n = 0; n < 200; ++n) (void)image::jpegDescription(Bytes(jpeg.begin(), jpeg.begin() + long(n)));
}

TEST(Codecs, InvalidPicturesAreRefused) {
    BgraImage bad = testPicture(8, 8);
    // Eight pixels need 32 bytes. 30 is both too short and no multiple of 4, and the message about
    // whole pixels is the one expected.
    bad.rowBytes = 30;
    std::string error;
    EXPECT_FALSE(image::encodeJpeg(bad, 80, {}, &error));
    EXPECT_NE(error.find("whole number of pixels"), std::string::npos);
    bad.rowBytes = 32;
    // Eight rows of 32 bytes need 256 bytes, so 100 cannot hold the picture.
    bad.pixels.resize(100);
    EXPECT_FALSE(image::encodePng(bad, &error));
    EXPECT_NE(error.find("do not fit"), std::string::npos);
}

}  // namespace
