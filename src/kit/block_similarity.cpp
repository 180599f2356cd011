#include "kit/block_similarity.h"

#include <cmath>
#include <cstddef>
#include <cstring>

namespace kit {

namespace {
constexpr int kPrefetchRows = 6;  // how far ahead rows are asked for: enough to hide a memory read

// Rows lie a frame width apart, beyond what the hardware guesses: a later row is asked for now so
// that it is in the cache when counted. (A prefetch past the buffer never faults.)
inline void prefetchLater(const uint8_t* row, int width, int rowBytes) {
    const uintptr_t ahead = reinterpret_cast<uintptr_t>(row) + static_cast<uintptr_t>(kPrefetchRows * rowBytes);
    __builtin_prefetch(reinterpret_cast<const void*>(ahead));
    __builtin_prefetch(reinterpret_cast<const void*>(ahead + static_cast<uintptr_t>(width - 1)));
}
}  // namespace

void countFolded(const uint8_t* data, int width, int height, int rowBytes, float out[kFoldedBins]) {
    // One table per byte of an eight-byte read keeps repeated values from waiting on each other's
    // increments. Which table a value lands in does not matter: the tables are summed.
    uint32_t c[8][kFoldedBins];
    std::memset(c, 0, sizeof c);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = data + static_cast<ptrdiff_t>(y) * rowBytes;
        prefetchLater(row, width, rowBytes);
        int x = 0;
        for (; x + 8 <= width; x += 8) {
            uint64_t v;
            std::memcpy(&v, row + x, sizeof v);
            ++c[0][(v >> 2) & 63];
            ++c[1][(v >> 10) & 63];
            ++c[2][(v >> 18) & 63];
            ++c[3][(v >> 26) & 63];
            ++c[4][(v >> 34) & 63];
            ++c[5][(v >> 42) & 63];
            ++c[6][(v >> 50) & 63];
            ++c[7][(v >> 58) & 63];
        }
        for (; x < width; ++x) ++c[0][row[x] >> 2];
    }
    for (int k = 0; k < kFoldedBins; ++k)
        out[k] = static_cast<float>(c[0][k] + c[1][k] + c[2][k] + c[3][k] + c[4][k] + c[5][k] + c[6][k] +
                                    c[7][k]);
}

void countFull(const uint8_t* data, int width, int height, int rowBytes, float out[kFullBins]) {
    // Four tables, as above; 256 bins each still fit the first-level cache.
    uint32_t c[4][kFullBins];
    std::memset(c, 0, sizeof c);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = data + static_cast<ptrdiff_t>(y) * rowBytes;
        prefetchLater(row, width, rowBytes);
        int x = 0;
        for (; x + 8 <= width; x += 8) {
            uint64_t v;
            std::memcpy(&v, row + x, sizeof v);
            ++c[0][v & 255];
            ++c[1][(v >> 8) & 255];
            ++c[2][(v >> 16) & 255];
            ++c[3][(v >> 24) & 255];
            ++c[0][(v >> 32) & 255];
            ++c[1][(v >> 40) & 255];
            ++c[2][(v >> 48) & 255];
            ++c[3][(v >> 56) & 255];
        }
        for (; x < width; ++x) ++c[0][row[x]];
    }
    for (int k = 0; k < kFullBins; ++k) out[k] = static_cast<float>(c[0][k] + c[1][k] + c[2][k] + c[3][k]);
}

float blockSimilarity(const float* luma, const float* lumaRef, const float* chroma,
                      const float* chromaRef, int bins, float lumaValues) {
    float sy = 0, sc = 0;
    for (int k = 0; k < bins; ++k) {
        sy += std::sqrt(luma[k] * lumaRef[k]);
        sc += std::sqrt(chroma[k] * chromaRef[k]);
    }
    return 2.0f * sy * sc / (lumaValues * lumaValues);
}

}  // namespace kit
