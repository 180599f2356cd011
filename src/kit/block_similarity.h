#pragma once
// Block histograms and their similarity: the measure behind every block-histogram motion
// detector of the program (the live grid, the older single-device grid, the two-device strips).
#include <cstdint>

namespace kit {

inline constexpr int kFoldedBins = 64;
inline constexpr int kFullBins = 256;

// Counts the 8-bit values of a width x height block (rows rowBytes apart) into 64 bins, bin k
// holding the values 4k .. 4k + 3: the 256-bin count folded by fours, as floats.
void countFolded(const uint8_t* data, int width, int height, int rowBytes, float out[kFoldedBins]);

// Counts the 8-bit values of a width x height block (rows rowBytes apart) into 256 bins, as floats.
void countFull(const uint8_t* data, int width, int height, int rowBytes, float out[kFullBins]);

// The product of the luma and the chroma Bhattacharyya coefficients of a block against its
// reference, for histograms of `bins` bins each: 2 x SY x SC / lumaValues^2, where the chroma
// block holds half as many values as the luma block. 1 for identical histograms, 0 for
// histograms with no common bin or against an all-zero reference. Single precision throughout.
float blockSimilarity(const float* luma, const float* lumaRef, const float* chroma,
                      const float* chromaRef, int bins, float lumaValues);

}  // namespace kit
