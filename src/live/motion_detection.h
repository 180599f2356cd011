#pragma once
// Where, inside a horizontal crop of the picture, something moves: a 32 x 5 grid of 40 x 100
// blocks over frame rows 110..609, each block's luma and chroma histograms compared with a
// slowly following reference. Reports the outermost changed columns of the crop.
#include <atomic>
#include <cstdint>

#include "kit/block_similarity.h"
#include "platform/image/frame.h"

namespace live {

struct MotionResult {
    int leftCol = 33;   // chosen scanning from the left, relative to the crop's first column
    int rightCol = -1;  // chosen scanning from the right
    int leftRow = 0;
    int rightRow = 0;
    bool found() const { return !(leftCol == 33 && rightCol == -1 && leftRow == 0 && rightRow == 0); }
    bool operator==(const MotionResult&) const = default;
};
inline constexpr MotionResult kNoMotion{};

class MotionDetection {
public:
    static constexpr int kColumns = 32;
    static constexpr int kRows = 5;
    static constexpr int kBlocks = kColumns * kRows;
    static constexpr int kCropColumns = 12;      // columns examined per call after a restart
    static constexpr int kLastCropStart = kColumns - kCropColumns;  // 20
    static constexpr int buffY0 = 110;
    static constexpr int buffW = 40;
    static constexpr int buffH = 100;

    MotionDetection();

    // Examines one frame. cropX is the crop's left edge as a fraction of the frame width; cropY is
    // accepted and ignored (the grid's rows are fixed). Not reentrant: one frame at a time.
    // Answers no motion, leaving the counter and references alone, for a frame without pixels,
    // a frame of another size, or a crop whose 12 columns would leave the grid.
    MotionResult detect(const image::Frame& frame, double cropX, double cropY);

    // Owner controls, safe from any thread while frames are examined.
    void setSensitivity(float s) { sensitivity_.store(s, std::memory_order_relaxed); }
    float sensitivity() const { return sensitivity_.load(std::memory_order_relaxed); }
    // Starts over: the next call rebuilds every reference. A call already in progress finishes
    // with what it read and does not count itself over the restart.
    void restart();
    int frameCount() const { return static_cast<int>(state_.load() & 0xffffffffu); }  // frames since restart
    int buffX0() const { return buffX0_; }  // start column of the last examined crop
    // The last call's least similar block after the warm-up (1 and -1 before it, or when it examined
    // nothing): how faint a change was, and in which grid column. What detect reports is not
    // changed by it.
    float lowestSimilarity() const { return lowest_; }
    int lowestColumn() const { return lowestCol_; }
    // The last call's least similar block of grid column c (1 for a column it did not examine):
    // how much of the column changed, for placing an edge inside it. Not part of what detect reports.
    float columnSimilarity(int c) const { return c >= 0 && c < kColumns ? columnLowest_[c] : 1.0f; }

private:
    float histY_[kBlocks][kit::kFoldedBins];
    float histUV_[kBlocks][kit::kFoldedBins];
    std::atomic<float> sensitivity_{0.8f};
    std::atomic<uint64_t> state_{0};  // restart epoch (high half) and frame count (low half)
    int buffX0_ = 0;
    float lowest_ = 1;
    int lowestCol_ = -1;
    float columnLowest_[kColumns];
};

}  // namespace live
