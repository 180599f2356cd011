#pragma once
// The Duroz I grid: 12 x 5 blocks of 60 x 100 pixels, each with a 256-bin luma and a 256-bin
// chroma histogram, compared with the same picture place in the previous frame of the same zone.
// Not thread-safe: one frame queue uses it.
#include <array>
#include <cstdint>
#include <optional>

#include "platform/image/frame.h"

namespace meters {

class GridDetector {
public:
    static constexpr int kColumns = 12;
    static constexpr int kRows = 5;
    static constexpr int kBlockWidth = 60;
    static constexpr int kBlockHeight = 100;
    static constexpr int kTopRow = 110;  // luma row of the grid's first block row
    static constexpr int kBins = 256;
    static constexpr int kBlocks = kColumns * kRows;

    struct Comparison {
        float minW = 1;         // the lowest similarity of a compared block
        int nLeft = 0;          // changed blocks in columns 0 to 5
        int nRight = 0;         // changed blocks in columns 6 to 11
        int highestChanged = -1;  // the highest compared column with a changed block; -1 none
    };

    GridDetector();

    // True for a frame the grid can read: 1280 x 720 with pixels and rows long enough.
    static bool readable(const image::Frame& frame);

    // Counts the blocks of columns starting at `columnX` (pixels from the frame's left edge, in
    // both planes) and compares columns 0 .. 11 - step with reference columns i + step of the
    // zone's reference (the same picture place before the grid moved by `step`). A column not
    // wholly inside the frame is not counted and counts as unchanged, and so does one whose
    // reference was counted at another picture place. The frame must be readable.
    Comparison compare(const image::Frame& frame, const std::array<int, kColumns>& columnX, int step, bool zoneB,
                       float sensitivity);

    // The histograms last counted become the zone's reference (no copy: the sets swap).
    void keepAsReference(bool zoneB);

    // Where the object's leading edge is inside a changed column: walking `span` picture columns
    // from `from` in the direction `toward` (+1 rightward, -1 leftward), the furthest column in which
    // the two frames differ in luma over the grid's rows about as much as where they differ most
    // (at least a quarter as many rows, and 3). None when no column differs. Both frames readable.
    static std::optional<int> leadingColumn(const image::Frame& now, const image::Frame& before, int from, int span,
                                            int toward);

    // Counts the same blocks' histograms and nothing else (the benchmark's baseline).
    void countOnly(const image::Frame& frame, const std::array<int, kColumns>& columnX);

private:
    struct Set {
        std::array<float, kBlocks * kBins> luma;
        std::array<float, kBlocks * kBins> chroma;
        std::array<int, kColumns> x;  // where each column was counted; far off for one left out
    };
    void count(const image::Frame& frame, const std::array<int, kColumns>& columnX);

    std::array<Set, 3> sets_;  // working, zone A's reference, zone B's reference
    int working_ = 0, refA_ = 1, refB_ = 2;
};

}  // namespace meters
