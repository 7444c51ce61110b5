#pragma once

#include <cstdint>

// The particles' random numbers: Marsaglia's xorshift128 generator and the process-wide counter
// that hands out seeds to systems stored without one. A particle's values come from a fresh
// generator seeded with its own random seed plus a module's constant, so that the same particle
// always draws the same values.
struct XorshiftRandom
{
    // The state of seed 0.
    uint32_t x = 0;
    uint32_t y = 1;
    uint32_t z = 1812433254u;
    uint32_t w = 1900727103u;

    void Seed(uint32_t seed)
    {
        x = seed;
        y = 1812433253u * x + 1u;
        z = 1812433253u * y + 1u;
        w = 1812433253u * z + 1u;
    }
    uint32_t Next()
    {
        const uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }
    // The low 23 bits scaled into [0, 1], both ends reachable.
    static float ToFloat(uint32_t value) { return float(value & 0x7FFFFFu) * 1.1920930376163597e-7f; }
    float NextFloat() { return ToFloat(Next()); }
};

// The next of the process-wide seeds (4920 first, then one more each call). Not synchronised:
// main thread.
uint32_t GetNextRandomSeed();
