/*
 * Turns a span of system time into a number of particles to emit. GetEmitCount integrates the
 * rate, carries the fraction over to the next call in the accumulator, and adds the bursts that
 * GetBurstCount finds in the span. CheckConsistency puts the settings in order beforehand. The
 * generator passed in advances with each draw, so the order of draws decides the counts.
 */
#include "Runtime/ParticleSystem/Modules/EmissionModule.h"

#include "Runtime/ParticleSystem/ParticleSystem.h"

#include <cmath>

void EmissionModule::CheckConsistency()
{
    // NaN fails the comparison and becomes 0 with the negatives.
    if (!(rate.scalar >= 0.0f))
        rate.scalar = 0.0f;
    rate.BuildOptimized();
    // Gathers the three parallel arrays into one record, so a burst's time and counts move
    // together in the sort.
    struct Burst
    {
        float time;
        uint16_t minCount, maxCount;
    };
    Burst bursts[kMaxBursts];
    for (int i = 0; i < m_BurstCount; ++i)
    {
        if (!(burstTime[i] > 0.0f))
            burstTime[i] = 0.0f;
        // The minimum wins: 30 and 10 become 30 and 30.
        burstMaxCount[i] = std::max(burstMinCount[i], burstMaxCount[i]);
        bursts[i] = {burstTime[i], burstMinCount[i], burstMaxCount[i]};
    }
    // The layout's four draw their counts in stored order, whatever their times; only a wider
    // stored list is put in time order, so that the four the layout writes back are the earliest.
    if (m_BurstCount <= kStoredBursts)
        return;
    // Equal times keep their stored order, so data already in time order is left as it is.
    std::stable_sort(bursts, bursts + m_BurstCount, [](const Burst& a, const Burst& b) { return a.time < b.time; });
    for (int i = 0; i < m_BurstCount; ++i)
    {
        burstTime[i] = bursts[i].time;
        burstMinCount[i] = bursts[i].minCount;
        burstMaxCount[i] = bursts[i].maxCount;
    }
}

void EmissionModule::ResetSeed(const ParticleSystemMainParameters& main)
{
    generator.Seed(main.randomSeed != 0 ? main.randomSeed : GetNextRandomSeed());
}

int32_t EmissionModule::GetBurstCount(const EmissionModule& settings, XorshiftRandom& random, float from, float to)
{
    int32_t sum = 0;
    for (int i = 0; i < settings.m_BurstCount; ++i)
    {
        const float time = settings.burstTime[i];
        // The end is exclusive, so a burst exactly at a step's end is left to the step that starts
        // there and isn't counted twice.
        if (!(from <= time && time < to))
            continue;
        const uint32_t lo = settings.burstMinCount[i];
        const uint32_t hi = settings.burstMaxCount[i];
        // The upper count is exclusive: 10 and 15 give 10 to 14. Equal counts draw nothing and
        // leave the generator where it was.
        if (lo < hi)
            sum += int32_t(lo + random.Next() % (hi - lo));
        else if (lo > hi)
            sum += int32_t(lo - random.Next() % (lo - hi));
        else
            sum += int32_t(lo);
    }
    return sum;
}

void EmissionModule::GetEmitCount(EmissionAccumulator& accumulator, int32_t& total, int32_t& rateCount,
                                  XorshiftRandom& random, const EmissionModule& settings, const Vector3f& emitterVelocity,
                                  float t0, float t1, float step, float duration)
{
    // Drawn on each call before the bursts, whatever the rate's form.
    const float r = random.NextFloat();
    float c = 0.0f;
    // Time before zero emits nothing: a span from -0.5 to 0.1 counts 0.1.
    const float a = std::max(t0, 0.0f);
    const float b = std::max(t1, 0.0f);
    if (settings.m_Type != 0)
        c = std::max(settings.rate.Evaluate(t1 / duration, r), 0.0f) * step * Magnitude(emitterVelocity);
    else if (b >= a)
        c = (b - a) * std::max(settings.rate.Evaluate(b / duration, r), 0.0f);
    else
        c = b * std::max(settings.rate.Evaluate(b / duration, r), 0.0f) +
            (duration - a) * std::max(settings.rate.Evaluate(1.0f, r), 0.0f);
    accumulator.interval = c < 0.0001f ? 1.0f : 1.0f / c;
    // Example: 2.5 new plus 0.7 carried is 3.2, so 3 are emitted and 0.2 is kept.
    const float s = c + accumulator.carry;
    const int32_t n = int32_t(s);
    accumulator.carry = s - float(n);
    rateCount = n;
    total = n;
    if (settings.m_Type == 0)
    {
        // An end before the start means the cycle wrapped, so both pieces are searched. The small
        // margin takes in a burst placed exactly at the duration, which the exclusive end would
        // drop.
        if (b < a)
        {
            total += GetBurstCount(settings, random, 0.0f, b);
            total += GetBurstCount(settings, random, a, duration + 0.0001f);
        }
        else
            total += GetBurstCount(settings, random, a, b);
    }
}
