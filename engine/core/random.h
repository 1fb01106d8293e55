#pragma once

#include <cstdint>

// The engine's one random generator. It has the C library's 15-bit range and sequence, which
// the game's rules and effects were tuned against; the platform's rand() is never used.
inline constexpr int MIRN_RAND_MAX = 32767;

// Seeds the generator (the C library's srand).
void MirnSrand(uint32_t seed);

// Next value in 0..MIRN_RAND_MAX (the C library's rand).
int MirnRand();
