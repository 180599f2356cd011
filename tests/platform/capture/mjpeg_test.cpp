#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>

#include "fakes/capture/colour_chart.h"
#include "platform/capture/mjpeg.h"
#include "platform/image/convert.h"

namespace capture {
namespace {

using image::JpegChroma;

constexpr std::array<uint8_t, 2> kSof = {0xFF, 0xC0};

// The largest difference between two frames' samples of one plane, over the samples `counts` picks.
template <typename Counts>
int largestDifference(const image::Frame& a, const image::Frame& b, bool chroma, Counts counts) {
    const int rows = chroma ? a.chromaHeight() : a.height(), bytes = chroma ? 2 * a.chromaWidth() : a.width();
    int largest = 0;
    for (int y = 0; y < rows; ++y) {
        const uint8_t* pa = (chroma ? a.chroma() : a.luma()) + static_cast<size_t>(y) * (chroma ? a.chromaRowBytes() : a.lumaRowBytes());
        const uint8_t* pb = (chroma ? b.chroma() : b.luma()) + static_cast<size_t>(y) * (chroma ? b.chromaRowBytes() : b.lumaRowBytes());
        for (int x = 0; x < bytes; ++x)
            if (counts(chroma ? x / 2 * 2 : x, chroma ? 2 * y : y)) largest = std::max(largest, std::abs(pa[x] - pb[x]));
    }
    return largest;
}

// Webcams' layouts are read straight from the file's planes; the others go through a decoded
// picture. Either way the frame is the picture's own NV12 within the JPEG's loss, and away from
// colour edges (where a picture's upsampled chroma is a blur) within a level or two of the picture.
TEST(MjpegToNv12, GivesThePicturesOwnNv12ForEveryChromaLayout) {
    struct Case {
        const char* name;
        int width, height;
        JpegChroma chroma;
        int fromPicture;  // largest chroma difference to the conversion through a picture, off edges
        int fromSource;   // largest chroma difference to the source picture's NV12; -1: no colour
    };
    const Case cases[] = {
        {"4:2:2 as webcams send", 1280, 720, JpegChroma::halfWidth, 1, 6},
        {"4:2:0", 1280, 720, JpegChroma::half, 2, 8},
        {"4:2:2, not whole blocks", 1366, 766, JpegChroma::halfWidth, 1, 6},
        {"4:2:0, not whole blocks", 1366, 766, JpegChroma::half, 2, 8},
        {"4:4:4", 640, 360, JpegChroma::full, 0, 8},
        {"grey", 640, 360, JpegChroma::none, 0, -1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const auto picture = colourChart(k.width, k.height);
        const auto jpeg = *image::encodeJpeg(picture, 90, {}, nullptr, k.chroma);
        image::FrameMetadata metadata;
        metadata.exposureSeconds = 0.004;
        std::string error;
        const auto frame = mjpegToNv12(jpeg.data(), jpeg.size(), 12.5, metadata, &error);
        ASSERT_NE(frame, nullptr) << error;
        ASSERT_EQ(image::frameProblem(*frame, k.width, k.height), "");
        EXPECT_EQ(frame->time(), 12.5);
        EXPECT_EQ(frame->metadata().exposureSeconds, 0.004);

        const auto everywhere = [](int, int) { return true; };
        const auto offEdges = [&](int x, int y) { return !nearColourEdge(k.width, k.height, x, y, 4); };
        const auto viaPicture = image::toNv12(*image::decodeJpeg(jpeg), image::YuvRange::full);
        EXPECT_EQ(largestDifference(*frame, *viaPicture, false, offEdges), 0);
        EXPECT_LE(largestDifference(*frame, *viaPicture, true, offEdges), k.fromPicture);
        // JPEG's YCbCr is full range like the frame's: no level is stretched on the way.
        const auto source = image::toNv12(picture, image::YuvRange::full);
        EXPECT_LE(largestDifference(*frame, *source, false, everywhere), 8);
        if (k.fromSource >= 0) {
            EXPECT_LE(largestDifference(*frame, *source, true, everywhere), k.fromSource);
        }
    }
}

TEST(MjpegToNv12, DamagedPicturesGiveAnErrorNotAFrame) {
    const auto jpeg = colourChartJpeg(320, 240, JpegChroma::halfWidth);
    const auto odd = colourChartJpeg(321, 240, JpegChroma::halfWidth);
    // The frame header: FF C0, length, precision, height, width.
    const size_t sof = static_cast<size_t>(std::search(jpeg.begin(), jpeg.end(), kSof.begin(), kSof.end()) - jpeg.begin());
    image::Bytes unknownType(jpeg), huge(jpeg);
    unknownType[sof + 1] = 0xCF;  // a frame type nobody decodes
    for (size_t i : {sof + 5, sof + 7}) huge[i] = 0xEA, huge[i + 1] = 0x60;  // 60000 x 60000
    struct Case {
        const char* name;
        image::Bytes data;
        const char* errorPart;
    };
    const Case cases[] = {
        {"empty", {}, "empty"},
        {"not a JPEG", image::Bytes{'h', 'e', 'l', 'l', 'o'}, "not a readable JPEG"},
        {"header only", image::Bytes(jpeg.begin(), jpeg.begin() + 40), "not a readable JPEG"},
        {"cut in half", image::Bytes(jpeg.begin(), jpeg.begin() + long(jpeg.size() / 2)), "truncated"},
        {"unknown frame type", unknownType, "not a readable JPEG"},
        {"larger than any camera's", huge, "too large"},
        {"odd size", odd, "not an even size"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        std::string error;
        const auto frame = mjpegToNv12(k.data.data(), k.data.size(), 0, {}, &error);
        EXPECT_EQ(frame, nullptr);
        EXPECT_NE(error.find(k.errorPart), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace capture
