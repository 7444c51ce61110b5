#pragma once

#include <cstdint>

// The words of a xorshift-style random state, in this order. Plain data: whoever holds one owns it.
struct RandomState
{
    uint32_t x;
    uint32_t y;
    uint32_t z;
    uint32_t w;

    // Each word follows from the one before by w' = 1812433253 * w + 1 (mod 2^32), starting with
    // the seed itself.
    void SetSeed(uint32_t seed);
};

// The process-wide random state behind the script-facing random functions, seeded from the
// calendar time (whole seconds) during static initialisation so that every run differs. Never
// cleared. Not locked: its users run on the main thread.
RandomState* GetGlobalRandom();
