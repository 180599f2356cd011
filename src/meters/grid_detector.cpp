#include "meters/grid_detector.h"

#include <algorithm>
#include <cstdlib>
#include <cstddef>

#include "kit/block_similarity.h"
#include "kit/picture_span.h"

namespace meters {

// A picture between bars is spread over the frame on these rows only.
static_assert(GridDetector::kTopRow == kit::kGridTop &&
              GridDetector::kTopRow + GridDetector::kRows * GridDetector::kBlockHeight == kit::kGridBottom);

namespace {
constexpr float kLumaValues = GridDetector::kBlockWidth * GridDetector::kBlockHeight;  // 6000
constexpr int kChromaTop = GridDetector::kTopRow / 2;
constexpr int kChromaHeight = GridDetector::kBlockHeight / 2;
constexpr int kNoColumn = -1000000;  // a place no column is at

bool insideFrame(int x) { return x >= 0 && x + GridDetector::kBlockWidth <= image::Frame::kWidth; }
}  // namespace

GridDetector::GridDetector() {
    for (Set& s : sets_) {
        s.luma.fill(0);
        s.chroma.fill(0);
        s.x.fill(kNoColumn);
    }
}

bool GridDetector::readable(const image::Frame& frame) {
    // The chroma plane holds 640 Cb/Cr pairs a row: as many bytes as the luma row.
    return frame.hasPixels() && frame.isPreset() && frame.lumaRowBytes() >= image::Frame::kWidth &&
           frame.chromaRowBytes() >= image::Frame::kWidth &&
           frame.lumaBytes() >= size_t(frame.lumaRowBytes()) * image::Frame::kHeight &&
           frame.chromaBytes() >= size_t(frame.chromaRowBytes()) * (image::Frame::kHeight / 2);
}

void GridDetector::count(const image::Frame& frame, const std::array<int, kColumns>& columnX) {
    Set& w = sets_[working_];
    const uint8_t* luma = frame.luma();
    const uint8_t* chroma = frame.chroma();
    const int lumaRow = frame.lumaRowBytes();
    const int chromaRow = frame.chromaRowBytes();
    for (int c = 0; c < kColumns; ++c) {
        const int x = columnX[size_t(c)];
        // Only pixels of the frame are read: a column reaching past an edge is left out.
        w.x[size_t(c)] = insideFrame(x) ? x : kNoColumn;
        if (!insideFrame(x)) continue;
        for (int r = 0; r < kRows; ++r) {
            const size_t b = size_t(c * kRows + r) * kBins;
            kit::countFull(luma + ptrdiff_t(kTopRow + kBlockHeight * r) * lumaRow + x, kBlockWidth, kBlockHeight,
                           lumaRow, w.luma.data() + b);
            kit::countFull(chroma + ptrdiff_t(kChromaTop + kChromaHeight * r) * chromaRow + x, kBlockWidth,
                           kChromaHeight, chromaRow, w.chroma.data() + b);
        }
    }
}

void GridDetector::countOnly(const image::Frame& frame, const std::array<int, kColumns>& columnX) {
    count(frame, columnX);
}

GridDetector::Comparison GridDetector::compare(const image::Frame& frame, const std::array<int, kColumns>& columnX,
                                               int step, bool zoneB, float sensitivity) {
    count(frame, columnX);
    const Set& w = sets_[working_];
    const Set& ref = sets_[zoneB ? refB_ : refA_];
    Comparison out;
    step = std::clamp(step, 0, kColumns);
    for (int i = 0; i + step < kColumns; ++i) {
        const int j = i + step;
        // Compared only with a reference of the same picture place: a column outside the frame, or
        // one whose reference was taken elsewhere (before a reset moved the grid), is unchanged.
        if (w.x[size_t(i)] == kNoColumn || ref.x[size_t(j)] != w.x[size_t(i)]) continue;
        for (int r = 0; r < kRows; ++r) {
            const size_t a = size_t(i * kRows + r) * kBins, b = size_t(j * kRows + r) * kBins;
            const float s = kit::blockSimilarity(w.luma.data() + a, ref.luma.data() + b, w.chroma.data() + a,
                                                 ref.chroma.data() + b, kBins, kLumaValues);
            out.minW = std::min(out.minW, s);
            if (s < sensitivity) {
                (i < kColumns / 2 ? out.nLeft : out.nRight) += 1;
                out.highestChanged = std::max(out.highestChanged, i);
            }
        }
    }
    return out;
}

std::optional<int> GridDetector::leadingColumn(const image::Frame& now, const image::Frame& before, int from,
                                               int span, int toward) {
    constexpr int kRowStep = 2;   // every other row of the grid is enough to find an edge
    constexpr int kDifferent = 24;  // luma levels: more than a compressed picture's noise
    std::array<int, 2 * kBlockWidth> counts{};
    span = std::min<int>(span, int(counts.size()));
    int most = 0, n = 0;
    for (; n < span; ++n) {
        const int x = from + toward * n;
        if (x < 0 || x >= image::Frame::kWidth) break;  // only pixels of the frame
        int count = 0;
        for (int y = kTopRow; y < kTopRow + kRows * kBlockHeight; y += kRowStep) {
            const int a = now.luma()[ptrdiff_t(y) * now.lumaRowBytes() + x];
            const int b = before.luma()[ptrdiff_t(y) * before.lumaRowBytes() + x];
            count += std::abs(a - b) > kDifferent;
        }
        counts[size_t(n)] = count;
        most = std::max(most, count);
    }
    const int enough = std::max(3, most / 4);
    for (int i = n - 1; i >= 0; --i)
        if (counts[size_t(i)] >= enough) return from + toward * i;
    return std::nullopt;
}

void GridDetector::keepAsReference(bool zoneB) { std::swap(working_, zoneB ? refB_ : refA_); }

}  // namespace meters
