#include "engine/core/random.h"

namespace {
// Seed 1 is the C library's state before any srand call.
uint32_t g_state = 1;
}  // namespace

void MirnSrand(uint32_t seed) {
    g_state = seed;
}

int MirnRand() {
    g_state = g_state * 214013u + 2531011u;
    return static_cast<int>((g_state >> 16) & 0x7FFFu);
}
