/*
 * Checks that a seed expands into four state words by one recurrence, and that the global state
 * follows it too. Literal rows pin the values, a closed form covers large seeds, and the last test
 * rebuilds the global state from its own first word.
 */
#include "Runtime/Core/Random/RandomState.h"

#include <gtest/gtest.h>

#include <ctime>

namespace
{
void ExpectState(const RandomState& s, uint32_t x, uint32_t y, uint32_t z, uint32_t w)
{
    EXPECT_EQ(s.x, x);
    EXPECT_EQ(s.y, y);
    EXPECT_EQ(s.z, z);
    EXPECT_EQ(s.w, w);
}
}

TEST(RandomState, SeedingGivesTheKnownWords)
{
    struct Case
    {
        uint32_t seed, x, y, z, w;
    };
    // Each word is the previous one times 1812433253 plus 1, modulo 2^32, so the row for seed 1 is
    // the row for seed 0 moved along by one word.
    const Case cases[] = {
        {0, 0, 1, 1812433254u, 1900727103u},
        {1, 1, 1812433254u, 1900727103u, 3690981084u},
    };
    for (const Case& c : cases)
    {
        RandomState state{};
        state.SetSeed(c.seed);
        ExpectState(state, c.x, c.y, c.z, c.w);
    }
}

TEST(RandomState, SeedingMatchesTheClosedForm)
{
    const uint32_t seeds[] = {2u, 12345u, 0x80000000u, 0xFFFFFFFFu};
    for (uint32_t s : seeds)
    {
        RandomState state{};
        state.SetSeed(s);
        ExpectState(state, s, 1812433253u * s + 1u, 88293849u * s + 1812433254u, 1790253981u * s + 1900727103u);
    }
}

TEST(RandomState, GlobalStateIsOneObjectSeededFromTheClockAtStart)
{
    RandomState* global = GetGlobalRandom();
    ASSERT_EQ(global, GetGlobalRandom());

    // Seeded before main from the whole seconds of the calendar time, which lie a little before now.
    const uint32_t now = uint32_t(std::time(nullptr));
    // The subtraction is unsigned: a seed later than now wraps to a huge difference and fails as
    // well.
    EXPECT_LE(now - global->x, 3600u);
    RandomState expected{};
    expected.SetSeed(global->x);
    ExpectState(*global, expected.x, expected.y, expected.z, expected.w);

    // Reseeding works in place, as the script-facing seed setter does.
    const RandomState saved = *global;
    global->SetSeed(1);
    ExpectState(*GetGlobalRandom(), 1, 1812433254u, 1900727103u, 3690981084u);
    *global = saved;
}
