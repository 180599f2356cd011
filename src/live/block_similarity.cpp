/*
 * Counts 8-bit samples into coarse histograms and scores how alike two blocks are from their luma
 * and chroma histograms. The counts stay raw, so the score itself divides by the number of luma
 * values.
 */
#include "live/block_similarity.h"

#include <cmath>
#include <cstddef>
#include <cstring>

namespace live {

void countFolded(const uint8_t* data, int width, int height, int rowBytes, float out[kFoldedBins]) {
    // Four interleaved tables keep repeated values from waiting on each other's increments.
    uint32_t c[4][kFoldedBins];
    std::memset(c, 0, sizeof c);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = data + static_cast<ptrdiff_t>(y) * rowBytes;
        int x = 0;
        for (; x + 4 <= width; x += 4) {
            // The shift folds four neighbouring values into one bin: 252 to 255 all land in bin
            // 63.
            ++c[0][row[x] >> 2];
            ++c[1][row[x + 1] >> 2];
            ++c[2][row[x + 2] >> 2];
            ++c[3][row[x + 3] >> 2];
        }
        for (; x < width; ++x) ++c[0][row[x] >> 2];
    }
    for (int k = 0; k < kFoldedBins; ++k)
        out[k] = static_cast<float>(c[0][k] + c[1][k] + c[2][k] + c[3][k]);
}

float blockSimilarity(const float* luma, const float* lumaRef, const float* chroma,
                      const float* chromaRef, int bins, float lumaValues) {
    float sy = 0, sc = 0;
    for (int k = 0; k < bins; ++k) {
        sy += std::sqrt(luma[k] * lumaRef[k]);
        sc += std::sqrt(chroma[k] * chromaRef[k]);
    }
    // Identical blocks score 1 when chroma has half as many values as luma: 2 * N * (N / 2) / (N *
    // N). lumaValues must not be zero.
    return 2.0f * sy * sc / (lumaValues * lumaValues);
}

}  // namespace live
