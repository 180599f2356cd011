// The block histograms and their similarity, the measure of every block-histogram detector.
#include <gtest/gtest.h>

#include <cstdint>

#include "kit/block_similarity.h"

namespace {

TEST(BlockSimilarityTest, IsTheProductOfTheTwoCoefficients) {
    float y[64] = {}, yRef[64] = {}, c[64] = {}, cRef[64] = {}, zero[64] = {};
    y[10] = yRef[10] = 4000;
    c[32] = cRef[32] = 2000;
    EXPECT_FLOAT_EQ(kit::blockSimilarity(y, yRef, c, cRef, 64, 4000), 1.0f);
    EXPECT_FLOAT_EQ(kit::blockSimilarity(y, zero, c, zero, 64, 4000), 0.0f);
    // Half the luma and half the chroma moved to other bins: sqrt(1/2) x sqrt(1/2).
    float yHalf[64] = {}, cHalf[64] = {};
    yHalf[10] = yHalf[50] = 2000;
    cHalf[32] = cHalf[20] = 1000;
    EXPECT_FLOAT_EQ(kit::blockSimilarity(yHalf, yRef, cHalf, cRef, 64, 4000), 0.5f);
    y[10] = 0;
    y[11] = 4000;
    EXPECT_FLOAT_EQ(kit::blockSimilarity(y, yRef, c, cRef, 64, 4000), 0.0f);

    // The fold puts 4k .. 4k + 3 into bin k, over a block with a row stride.
    uint8_t block[3 * 8] = {0, 1, 2, 3, 4, 255, 9, 9, 0, 0, 0, 0, 0, 0, 9, 9, 7, 7, 7, 7, 7, 7, 9, 9};
    float folded[64];
    kit::countFolded(block, 6, 3, 8, folded);
    EXPECT_EQ(folded[0], 4 + 6);
    EXPECT_EQ(folded[1], 1 + 6);
    EXPECT_EQ(folded[63], 1);
}

}  // namespace
