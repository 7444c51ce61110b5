/*
 * Hands out process-wide seeds by incrementing one counter before returning it.
 */
#include "Runtime/ParticleSystem/ParticleRandom.h"

namespace
{
uint32_t s_RandomSeedCounter = 0x1337;
}

uint32_t GetNextRandomSeed()
{
    return ++s_RandomSeedCounter;
}
