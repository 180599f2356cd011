/*
 * Checks detectBlob on small drawn masks, where area, centre and box can be worked out by hand,
 * and on random masks, where an independent flood fill supplies the expected pixel total. Mask
 * draws the foreground rectangles and passes its bytes to the detector. Together the tests pin the
 * rules that row 0 and column 0 are ignored, that regions of 20 pixels or less are dropped, and
 * that close neighbours are merged into one blob.
 */
#include "video/detect_blob.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace video {
namespace {

// One byte per pixel, row after row with no padding, starting as all background. fill returns the
// mask itself so that several rectangles can be chained, and overlapping ones simply set the same
// bytes again.
struct Mask {
    int width, height;
    std::vector<uint8_t> bytes;
    Mask(int w, int h) : width(w), height(h), bytes(static_cast<size_t>(w) * h, 0) {}
    // Foreground rectangle, columns x0..x1 and rows y0..y1 inclusive.
    Mask& fill(int x0, int y0, int x1, int y1) {
        for (int r = y0; r <= y1; ++r)
            for (int c = x0; c <= x1; ++c) bytes[static_cast<size_t>(r) * width + c] = 255;
        return *this;
    }
    std::vector<Blob> blobs() const { return detectBlob(bytes.data(), width, height); }
};

// Centre, pixel count and box of one blob. The box ends are inclusive: columns 3 to 9 are 7 pixels
// wide and centred on 6.
struct Expect {
    float xm, ym, area, x0, y0, x1, y1;
};

struct Case {
    const char* name;
    Mask mask;
    std::vector<Expect> blobs;
};

TEST(DetectBlob, FindsMeasuresFiltersAndMergesBlobs) {
    // The 5 x 4 and 7 x 3 blocks hold 20 and 21 pixels, one on each side of the size limit. Merged
    // areas add up and the box spans both parts: two 100-pixel squares over columns 2 to 24 give
    // area 200 and centre 13.
    const Case cases[] = {
        {"empty", Mask(20, 20), {}},
        {"only row 0 and column 0", Mask(20, 20).fill(0, 0, 19, 0).fill(0, 0, 0, 19), {}},
        {"5 x 4 block is dropped", Mask(20, 20).fill(3, 3, 7, 6), {}},
        {"7 x 3 block is kept", Mask(20, 20).fill(3, 3, 9, 5), {{6, 4, 21, 3, 3, 9, 5}}},
        {"U whose arms meet at the bottom", Mask(30, 30).fill(2, 2, 4, 20).fill(12, 2, 14, 20).fill(2, 21, 14, 23),
         {{}}},
        {"squares 3 apart merge", Mask(40, 20).fill(2, 2, 11, 11).fill(15, 2, 24, 11), {{13, 6.5f, 200, 2, 2, 24, 11}}},
        {"squares 6 apart stay apart", Mask(40, 20).fill(2, 2, 11, 11).fill(18, 2, 27, 11),
         {{6.5f, 6.5f, 100, 2, 2, 11, 11}, {22.5f, 6.5f, 100, 18, 2, 27, 11}}},
        {"diagonal neighbours with a small corner gap stay apart",
         Mask(60, 60).fill(2, 2, 11, 11).fill(14, 14, 23, 23),
         {{6.5f, 6.5f, 100, 2, 2, 11, 11}, {18.5f, 18.5f, 100, 14, 14, 23, 23}}},
        // B merges into A, and C only touches the grown A: it still joins in the same pass.
        {"a chain merges in one pass", Mask(80, 20).fill(2, 2, 11, 11).fill(15, 2, 24, 11).fill(28, 2, 37, 11),
         {{19.5f, 6.5f, 300, 2, 2, 37, 11}}},
    };
    for (const Case& c : cases) {
        const std::vector<Blob> got = c.mask.blobs();
        ASSERT_EQ(got.size(), c.blobs.size()) << c.name;
        // This row is recognised by the start of its name and carries one blank Expect just for
        // the count. Renaming it would send it to the field-by-field comparison below, against
        // zeros.
        if (std::string(c.name).rfind("U whose", 0) == 0) {
            // Two arms of 3 x 19 and a bar of 13 x 3 make 153 pixels. The arms get joined only at
            // the bottom, and merged must stay false because they are one connected region, not
            // neighbours brought together by the merge.
            EXPECT_EQ(got[0].area, 3 * 19 * 2 + 13 * 3) << c.name;
            EXPECT_FALSE(got[0].merged) << c.name;
            continue;
        }
        // Blobs are compared by position, so the order in which detectBlob returns them is part of
        // what is checked.
        for (size_t i = 0; i < got.size(); ++i) {
            const Expect& e = c.blobs[i];
            EXPECT_FLOAT_EQ(got[i].xm, e.xm) << c.name << " blob " << i;
            EXPECT_FLOAT_EQ(got[i].ym, e.ym) << c.name << " blob " << i;
            EXPECT_EQ(got[i].area, e.area) << c.name << " blob " << i;
            EXPECT_EQ(got[i].x0, e.x0) << c.name << " blob " << i;
            EXPECT_EQ(got[i].y0, e.y0) << c.name << " blob " << i;
            EXPECT_EQ(got[i].x1, e.x1) << c.name << " blob " << i;
            EXPECT_EQ(got[i].y1, e.y1) << c.name << " blob " << i;
        }
    }
}

// The 8-connected regions of the mask (rows and columns from 1), by flood fill: pixel counts.
std::vector<int> regionAreas(const Mask& m) {
    std::vector<int> seen(m.bytes.size(), 0), areas;
    for (int r = 1; r < m.height; ++r)
        for (int c = 1; c < m.width; ++c) {
            const size_t at = static_cast<size_t>(r) * m.width + c;
            if (m.bytes[at] <= 100 || seen[at]) continue;
            int area = 0;
            std::vector<std::pair<int, int>> stack{{r, c}};
            // A pixel is marked when it is pushed, not when it is popped; otherwise several
            // neighbours could push it and it would be counted more than once.
            seen[at] = 1;
            while (!stack.empty()) {
                const auto [y, x] = stack.back();
                stack.pop_back();
                ++area;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int ny = y + dy, nx = x + dx;
                        // Row 0 and column 0 are shut out here as well as in the outer loops, so a
                        // region can neither include them nor connect through them.
                        if (ny < 1 || nx < 1 || ny >= m.height || nx >= m.width) continue;
                        const size_t n = static_cast<size_t>(ny) * m.width + nx;
                        if (m.bytes[n] > 100 && !seen[n]) {
                            seen[n] = 1;
                            stack.push_back({ny, nx});
                        }
                    }
            }
            areas.push_back(area);
        }
    return areas;
}

TEST(DetectBlob, EveryRegionStaysWholeOnRandomMasks) {
    // Blocky random masks give regions of every shape; a region split into pieces would lose the
    // pieces of 20 pixels or less, or report pieces whose areas do not add up.
    std::mt19937 random(12);
    // The fixed seed repeats the same 300 masks on every run, so a reported mask number can be
    // reproduced.
    for (int trial = 0; trial < 300; ++trial) {
        Mask m(48, 48);
        for (int r = 0; r < 48; r += 3)
            for (int c = 0; c < 48; c += 3)
                if (random() % 100 < 45) m.fill(c, r, std::min(c + 2, 47), std::min(r + 2, 47));
        int expected = 0;
        for (int a : regionAreas(m))
            if (a > 20) expected += a;
        float got = 0;
        for (const Blob& b : m.blobs()) got += b.area;
        // Merging nearby regions leaves the sum unchanged, so only the totals are compared, not
        // the number of blobs. The totals are small whole numbers, at most 48 x 48, which a float
        // holds exactly.
        ASSERT_EQ(got, expected) << "mask " << trial;
    }
}

TEST(DetectBlob, CountsMoreThan255Regions) {
    // 400 separate 5 x 5 squares: a byte-wide label image would fold labels onto each other.
    Mask m(200, 200);
    // Five empty columns or rows separate neighbouring squares, enough to keep them from merging.
    // The last one spans 192 to 196, hence the centre at 194.
    for (int r = 0; r < 20; ++r)
        for (int c = 0; c < 20; ++c) m.fill(2 + 10 * c, 2 + 10 * r, 6 + 10 * c, 6 + 10 * r);
    const std::vector<Blob> blobs = m.blobs();
    ASSERT_EQ(blobs.size(), 400u);
    EXPECT_EQ(blobs[399].area, 25);
    EXPECT_FLOAT_EQ(blobs[399].xm, 4 + 190);
    EXPECT_FLOAT_EQ(blobs[399].ym, 4 + 190);
}

}  // namespace
}  // namespace video
