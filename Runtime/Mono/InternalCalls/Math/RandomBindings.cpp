/*
 * Draws the scripts' random numbers from the engine's global state. Each draw goes through
 * NextRandom, which advances that state one step, so a result depends on how many numbers were
 * drawn before it, and changing how many a call draws shifts all later ones.
 */
#include "Runtime/Mono/InternalCalls/Math/RandomBindings.h"

#include "Runtime/Core/Random/RandomState.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ScriptingValueTypes.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace
{
uint32_t NextRandom()
{
    RandomState& state = *GetGlobalRandom();
    // Taken from the old x before the words move down one place, since the next line overwrites
    // it.
    const uint32_t t = state.x ^ (state.x << 11);
    state.x = state.y;
    state.y = state.z;
    state.z = state.w;
    state.w = state.w ^ (state.w >> 19) ^ t ^ (t >> 8);
    return state.w;
}

// 23 random bits times the float nearest 1/8388607, so 0 and 1 are both reachable.
float NextRandomFloat()
{
    return float(NextRandom() & 0x7FFFFFu) * std::bit_cast<float>(0x34000001u);
}

// Reads the first state word as it stands now. A draw moves y into it, so the answer changes as
// numbers are drawn.
int32_t Random_get_seed()
{
    return int32_t(GetGlobalRandom()->x);
}

void Random_set_seed(int32_t seed)
{
    GetGlobalRandom()->SetSeed(uint32_t(seed));
}

float Random_get_value()
{
    return NextRandomFloat();
}

float Random_Range(float min, float max)
{
    const float t = NextRandomFloat();
    // The draw weights min, not max: 0 gives max and 1 gives min, so 0.25 over 0 to 10 gives 7.5.
    return t * min + (1.0f - t) * max;
}

// The span is taken unsigned, so the full int range works without overflow; equal bounds draw
// nothing.
int32_t Random_RandomRangeInt(int32_t min, int32_t max)
{
    if (min < max)
    {
        // max is left out: 2 to 5 has a span of 3 and yields 2, 3 or 4.
        const uint32_t span = uint32_t(max) - uint32_t(min);
        return int32_t(uint32_t(min) + NextRandom() % span);
    }
    if (min > max)
    {
        // Reversed bounds count down from min and still leave max out: 5 to 2 yields 5, 4 or 3.
        const uint32_t span = uint32_t(min) - uint32_t(max);
        return int32_t(uint32_t(min) - NextRandom() % span);
    }
    return min;
}

void Random_INTERNAL_get_insideUnitSphere(ScriptingVector3* result)
{
    // Separate statements fix the order of the three draws, and with it the point that a given
    // state produces.
    const float t1 = NextRandomFloat();
    const float t2 = NextRandomFloat();
    const float t3 = NextRandomFloat();
    const float z = 1.0f - 2.0f * t1;
    const float angle = (1.0f - t2) * 6.2831855f;
    const float r = std::sqrt(1.0f - z * z);
    // The cube root spreads points evenly through the volume; without it they would crowd at the
    // centre. A draw of 0.125 gives radius 0.5.
    const float radius = std::pow(t3, 0.33333334f);
    result->x = r * std::cos(angle) * radius;
    result->y = r * std::sin(angle) * radius;
    result->z = z * radius;
}
} // namespace

void RegisterRandomBindings()
{
    RegisterInternalCall("MirelEngine.Random::get_seed", &Random_get_seed);
    RegisterInternalCall("MirelEngine.Random::set_seed", &Random_set_seed);
    RegisterInternalCall("MirelEngine.Random::get_value", &Random_get_value);
    RegisterInternalCall("MirelEngine.Random::Range", &Random_Range);
    RegisterInternalCall("MirelEngine.Random::RandomRangeInt", &Random_RandomRangeInt);
    RegisterInternalCall("MirelEngine.Random::INTERNAL_get_insideUnitSphere", &Random_INTERNAL_get_insideUnitSphere);
}
