#include "Runtime/Core/Random/RandomState.h"

#include <ctime>

namespace
{
constexpr uint32_t kSeedMultiplier = 1812433253u;

RandomState MakeSeededState(uint32_t seed)
{
    RandomState state;
    state.SetSeed(seed);
    return state;
}

// Lives in this file with its accessor, so any user of the accessor links the seeding with it.
RandomState g_GlobalRandom = MakeSeededState(uint32_t(std::time(nullptr)));
}

void RandomState::SetSeed(uint32_t seed)
{
    x = seed;
    y = kSeedMultiplier * x + 1;
    z = kSeedMultiplier * y + 1;
    w = kSeedMultiplier * z + 1;
}

RandomState* GetGlobalRandom()
{
    return &g_GlobalRandom;
}
