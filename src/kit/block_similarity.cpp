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

// Counts a block's 8-bit values into `Bins` bins (value >> Shift), in `Tables` tables: one table per
// byte of an eight-byte read (or per pair of bytes, for the larger tables) keeps repeated values
// from waiting on each other's increments. Which table a value lands in does not matter: the
// tables are summed.
template <int Bins, int Shift, int Tables>
void countBins(const uint8_t* data, int width, int height, int rowBytes, float* out) {
    uint32_t c[Tables][Bins];
    std::memset(c, 0, sizeof c);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = data + static_cast<ptrdiff_t>(y) * rowBytes;
        prefetchLater(row, width, rowBytes);
        int x = 0;
        for (; x + 8 <= width; x += 8) {
            uint64_t v;
            std::memcpy(&v, row + x, sizeof v);
#pragma GCC unroll 8
            for (int k = 0; k < 8; ++k) ++c[k % Tables][(v >> (8 * k + Shift)) & (Bins - 1)];
        }
        for (; x < width; ++x) ++c[0][row[x] >> Shift];
    }
    for (int k = 0; k < Bins; ++k) {
        uint32_t sum = 0;
        for (int t = 0; t < Tables; ++t) sum += c[t][k];
        out[k] = static_cast<float>(sum);
    }
}

}  // namespace

void countFolded(const uint8_t* data, int width, int height, int rowBytes, float out[kFoldedBins]) {
    countBins<kFoldedBins, 2, 8>(data, width, height, rowBytes, out);
}

void countFull(const uint8_t* data, int width, int height, int rowBytes, float out[kFullBins]) {
    countBins<kFullBins, 0, 4>(data, width, height, rowBytes, out);  // 256 bins each still fit the cache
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
