/*
 * Reads back movies of odd and even sizes and checks that no column, row or chroma sample at the
 * edges gets lost. For each size the fixture writes a short movie with bar codes in luma and one
 * constant colour in chroma. The test then reads it twice, first as NV12 frames whose chroma
 * samples are all compared, then as BGRA pictures whose last column and row must show the colour.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "movie_fixtures.h"
#include "platform/media/movie_reader.h"
#include "support/test_env.h"

namespace {

using fixtures::Subsampling;
using media::MovieReader;

constexpr int kFrames = 5;

struct SizeCase {
    int width, height;
    Subsampling subsampling;
    bool fullRange;  // of the NV12 frames read
};
void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << c.width << "x" << c.height << (c.subsampling == Subsampling::yuv420 ? " 4:2:0 " : " 4:2:2 ")
        << (c.fullRange ? "full" : "video");
}

class OddSize : public ::testing::TestWithParam<SizeCase> {
protected:
    void SetUp() override {
        const SizeCase& c = GetParam();
        path_ = (testenv::freshDir("odd") / "m.mov").string();
        fixtures::writeSizedMovie(path_, c.width, c.height, kFrames, c.subsampling);
    }
    std::string path_;
};

// Video range squeezes chroma from 255 steps to 224 around the neutral 128: 200 becomes 128 + 72 *
// 224 / 255, about 191, and 60 becomes 68.
int chromaIn(int fullRangeCode, bool fullRange) {
    return fullRange ? fullRangeCode : int(std::lround(128 + (fullRangeCode - 128) * 224 / 255.0));
}

// The movie's colour (Cr high, Cb low) in a BGRA picture, up to its last column and row: red well
// above blue. Missing chroma there would give grey or black.
void expectColouredEdges(const image::BgraImage& p, const std::string& what) {
    ASSERT_TRUE(p.valid()) << what;
    auto redOverBlue = [&](int x, int y) { return int(p.row(y)[4 * x + 2]) - int(p.row(y)[4 * x]); };
    // Starts below the 32 rows of bars. Bytes 2 and 0 of a pixel are red and blue, and in any grey
    // their difference is 0.
    for (int y = 40; y < p.height; ++y) ASSERT_GT(redOverBlue(p.width - 1, y), 90) << what << " last column, row " << y;
    for (int x = 0; x < p.width; ++x) ASSERT_GT(redOverBlue(x, p.height - 1), 90) << what << " last row, column " << x;
}

TEST_P(OddSize, TheReaderGivesEveryFrameWithItsTimeAndEveryChromaSample) {
    const SizeCase& c = GetParam();
    MovieReader::Options options;
    options.nv12FullRange = c.fullRange;
    std::string error;
    auto reader = MovieReader::open(path_, options, &error);
    ASSERT_TRUE(reader) << error;
    EXPECT_EQ(reader->width(), c.width);
    EXPECT_EQ(reader->height(), c.height);
    int n = 0;
    while (image::FramePtr f = reader->nextFrame()) {
        SCOPED_TRACE("frame " + std::to_string(n));
        ASSERT_EQ(f->width(), c.width);
        ASSERT_EQ(f->height(), c.height);
        EXPECT_NEAR(f->time(), n / 30.0, 1e-6);
        EXPECT_EQ(fixtures::indexOf(*f), n);
        // Half the size rounded up: the last pair covers the odd column, the last row the odd row.
        ASSERT_EQ(f->chromaWidth(), (c.width + 1) / 2);
        ASSERT_EQ(f->chromaHeight(), (c.height + 1) / 2);
        for (int y = 0; y < f->chromaHeight(); ++y) {
            const uint8_t* row = f->chroma() + size_t(y) * f->chromaRowBytes();
            for (int x = 0; x < f->chromaWidth(); ++x) {
                // The source chroma is constant, so reducing 4:2:2 to half height must not change
                // it; the 2 allows for rounding in the codec and the range conversion.
                ASSERT_NEAR(row[2 * x], chromaIn(fixtures::kCb, c.fullRange), 2) << x << "," << y;
                ASSERT_NEAR(row[2 * x + 1], chromaIn(fixtures::kCr, c.fullRange), 2) << x << "," << y;
            }
        }
        ++n;
    }
    std::string why;
    EXPECT_EQ(reader->status(&why), MovieReader::Status::completed);
    EXPECT_EQ(why, "");
    // Catches a reader that ends early, since the loop above only checks the frames it gets.
    EXPECT_EQ(n, kFrames);

    // The first reader is at its end, so the pictures need a new one.
    auto pictures = MovieReader::open(path_, options, &error);
    ASSERT_TRUE(pictures) << error;
    n = 0;
    while (auto img = pictures->nextImage()) {
        EXPECT_NEAR(img->time, n / 30.0, 1e-6);
        EXPECT_EQ(fixtures::indexOf(*img), n);
        expectColouredEdges(*img, "picture " + std::to_string(n));
        ++n;
    }
    EXPECT_EQ(n, kFrames);
}

// 853x480 is odd in width only, 641x361 and 853x481 in both directions, and 320x240 in neither.
// Both subsamplings are read in full and in video range.
INSTANTIATE_TEST_SUITE_P(Sizes, OddSize,
                         ::testing::Values(SizeCase{853, 480, Subsampling::yuv420, true},
                                           SizeCase{641, 361, Subsampling::yuv420, false},
                                           SizeCase{641, 361, Subsampling::yuv422, true},
                                           SizeCase{853, 481, Subsampling::yuv422, false},
                                           SizeCase{320, 240, Subsampling::yuv420, false}));

}  // namespace
