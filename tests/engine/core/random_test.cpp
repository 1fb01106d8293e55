/*
 * Checks that a seed fixes the random sequence, with literal values for seed 1 and a replay for
 * another; both functions share one hidden state.
 */
#include "engine/core/random.h"

#include <gtest/gtest.h>

TEST(Random, SeedOneGivesTheClassicSequence) {
    MirnSrand(1);
    EXPECT_EQ(MirnRand(), 41);
    EXPECT_EQ(MirnRand(), 18467);
    EXPECT_EQ(MirnRand(), 6334);
}

TEST(Random, ReseedingRepeatsAndStaysInRange) {
    MirnSrand(12345);
    int first[64];
    for (int& v : first) {
        v = MirnRand();
        EXPECT_GE(v, 0);
        EXPECT_LE(v, MIRN_RAND_MAX);
    }
    MirnSrand(12345);
    for (int v : first) {
        EXPECT_EQ(MirnRand(), v);
    }
}
