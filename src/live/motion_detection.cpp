/*
 * Finds moving columns by comparing each block's histograms with a running reference for the same
 * block. detect() measures the crop's blocks, blends them into the references and picks a left and
 * a right column among those below the sensitivity. One atomic word sets the phase: the first call
 * after a restart fills the whole grid, the next three overwrite the crop's references, later ones
 * blend, and motion is reported from the twelfth. Only that word and the sensitivity are shared
 * across threads.
 */
#include "live/motion_detection.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kit/picture_span.h"

namespace live {

// A picture between bars is spread over the frame on these rows only.
static_assert(MotionDetection::buffY0 == kit::kGridTop &&
              MotionDetection::buffY0 + MotionDetection::kRows * MotionDetection::buffH == kit::kGridBottom);

namespace {
constexpr float kLumaValues = MotionDetection::buffW * MotionDetection::buffH;  // 4000
// Chroma has half the rows but as many bytes across, Cb and Cr interleaved, so a block is 40 bytes
// by 50 rows, starting at row 55.
constexpr int kChromaY0 = MotionDetection::buffY0 / 2;
constexpr int kChromaH = MotionDetection::buffH / 2;
}  // namespace

MotionDetection::MotionDetection() {
    std::memset(histY_, 0, sizeof histY_);
    std::memset(histUV_, 0, sizeof histUV_);
    std::fill(std::begin(columnLowest_), std::end(columnLowest_), 1.0f);
}

// Epoch and count change in one exchange: epoch 3, count 57 becomes epoch 4, count 0. A failed
// exchange reloads w and tries again.
void MotionDetection::restart() {
    uint64_t w = state_.load();
    while (!state_.compare_exchange_weak(w, ((w >> 32) + 1) << 32)) {
    }
}

MotionResult MotionDetection::detect(const image::Frame& frame, double cropX, double /*cropY*/) {
    const double startCol = cropX * kColumns;
    // A cropX of 0.65 gives 20.8 and starts at column 20, the last that fits; 0.66 gives 21.12 and
    // is refused.
    if (!(startCol > -1.0 && startCol < kLastCropStart + 1.0)) return kNoMotion;  // NaN included
    const int x0 = static_cast<int>(startCol);  // toward zero: (-1, 0) gives 0
    if (!frame.hasPixels() || !frame.isPreset() || frame.lumaRowBytes() < image::Frame::kWidth ||
        frame.chromaRowBytes() < image::Frame::kWidth)
        return kNoMotion;
    buffX0_ = x0;
    lowest_ = 1;
    lowestCol_ = -1;
    std::fill(std::begin(columnLowest_), std::end(columnLowest_), 1.0f);

    const uint64_t state = state_.load();
    const uint32_t count = static_cast<uint32_t>(state & 0xffffffffu);
    const float sensitivity = sensitivity_.load(std::memory_order_relaxed);
    const int firstCol = count == 0 ? 0 : x0;
    const int endCol = count == 0 ? kColumns : x0 + kCropColumns;

    const uint8_t* luma = frame.luma();
    const uint8_t* chroma = frame.chroma();
    const int lumaRow = frame.lumaRowBytes();
    const int chromaRow = frame.chromaRowBytes();

    bool changed[kColumns] = {};
    float lowest = 1.0f;
    int lowCol = kColumns, highCol = -1, leftRow = 6, rightRow = -1;
    float y[kit::kFoldedBins], uv[kit::kFoldedBins];

    for (int c = firstCol; c < endCol; ++c) {
        for (int r = 0; r < kRows; ++r) {
            const int b = c * kRows + r;
            kit::countFolded(luma + static_cast<ptrdiff_t>(buffY0 + buffH * r) * lumaRow + buffW * c, buffW,
                        buffH, lumaRow, y);
            kit::countFolded(chroma + static_cast<ptrdiff_t>(kChromaY0 + kChromaH * r) * chromaRow + buffW * c,
                        buffW, kChromaH, chromaRow, uv);
            // Must come before the reference is updated, or the block would be compared partly
            // with itself.
            const float s = kit::blockSimilarity(y, histY_[b], uv, histUV_[b], kit::kFoldedBins, kLumaValues);
            columnLowest_[c] = std::min(columnLowest_[c], s);
            if (s < lowest) {
                lowest = s;
                if (count >= 11) lowestCol_ = c;
            }
            if (s < sensitivity) {
                changed[c] = true;
                // Strict comparisons keep the topmost changed row of the outermost column.
                if (c > highCol) { highCol = c; rightRow = r; }
                if (c < lowCol) { lowCol = c; leftRow = r; }
            }
            float* ry = histY_[b];
            float* ruv = histUV_[b];
            if (count <= 3) {
                std::memcpy(ry, y, sizeof y);
                std::memcpy(ruv, uv, sizeof uv);
            } else {
                // Changed blocks are blended in too, so something that stops moving fades into the
                // reference: about 35% of the old one remains after ten calls.
                for (int k = 0; k < kit::kFoldedBins; ++k) {
                    ry[k] = 0.9f * ry[k] + 0.1f * y[k];
                    ruv[k] = 0.9f * ruv[k] + 0.1f * uv[k];
                }
            }
        }
    }

    if (lowestCol_ >= 0) lowest_ = lowest;
    MotionResult result = kNoMotion;
    if (lowest < sensitivity && count >= 11) {
        // An edge prefers a column with a changed neighbour, to pass over lone ones: changed 3, 7,
        // 8, 9 with x0 = 2 gives 7 and 9, reported as 5 and 7. Without neighbours the fallbacks
        // cross: 5 and 9 alone give left 9, right 5.
        int left = -1, right = -1;
        for (int c = 0; c + 1 < kColumns; ++c)
            if (changed[c] && changed[c + 1]) { left = c; break; }
        if (left < 0) left = highCol;
        for (int c = kColumns - 1; c >= 0; --c)
            if (changed[c] && (c == 0 || changed[c - 1])) { right = c; break; }
        if (right < 0) right = lowCol;
        result = {left - x0, right - x0, leftRow, rightRow};
    }
    // Counts this frame unless a restart came in meanwhile.
    uint64_t expected = state;
    state_.compare_exchange_strong(expected, state + 1);
    return result;
}

}  // namespace live
