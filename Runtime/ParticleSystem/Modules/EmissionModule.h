#pragma once

// The emission module: how many particles a step or a sub-emitter event emits.

#include "Runtime/Math/Vector3.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/ParticleSystemPlayState.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

struct ParticleSystemMainParameters;

// Counts of the particles one step or one sub-emitter event emits: a rate per second or per unit
// of distance, plus bursts within the cycle. The stored layout holds four bursts; a stored tree
// that names more ("time4", "cnt4", "cntmax4", ...) keeps them too. Counts are drawn in the order
// the bursts are kept: four or fewer as stored, more in time order. Settings change on the main
// thread; counting runs in update jobs and advances the generator it is given.
class EmissionModule : public ParticleSystemModule
{
public:
    static constexpr int kStoredBursts = 4;
    static constexpr int kMaxBursts = 255; // what the stored count can name

    EmissionModule() : ParticleSystemModule(true)
    {
        std::fill(burstMinCount, burstMinCount + kMaxBursts, uint16_t(30));
        std::fill(burstMaxCount, burstMaxCount + kMaxBursts, uint16_t(30));
    }
    static const char* GetTypeString() { return "EmissionModule"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
    // Rate raised to 0, burst times to 0, maximum counts to the minimum; more bursts than the
    // layout holds are put in time order.
    void CheckConsistency();
    void ResetSeed(const ParticleSystemMainParameters& main);

    // Particles for the system time [t0, t1]: total with bursts, rate without.
    static void GetEmitCount(EmissionAccumulator& accumulator, int32_t& total, int32_t& rateCount, XorshiftRandom& random,
                             const EmissionModule& settings, const Vector3f& emitterVelocity, float t0, float t1,
                             float step, float duration);
    // Particles of the bursts whose time lies in [from, to).
    static int32_t GetBurstCount(const EmissionModule& settings, XorshiftRandom& random, float from, float to);

    int32_t m_Type = 0;
    MinMaxCurve rate;
    float burstTime[kMaxBursts] = {};
    uint16_t burstMinCount[kMaxBursts];
    uint16_t burstMaxCount[kMaxBursts];
    uint8_t m_BurstCount = 0;
    XorshiftRandom generator;

private:
    // A burst count as stored; a converting read takes it through a signed value, so that a
    // negative stored count reads as 0 instead of wrapping.
    template <class TransferFunction>
    static void TransferCount(TransferFunction& transfer, uint16_t& count, const char* name);
};

template <class TransferFunction>
void EmissionModule::TransferCount(TransferFunction& transfer, uint16_t& count, const char* name)
{
    if constexpr (TransferFunction::IsConvertingRead())
    {
        int32_t value = count;
        transfer.Transfer(value, name);
        count = uint16_t(std::clamp<int32_t>(value, 0, 65535));
    }
    else
        transfer.Transfer(count, name);
}

template <class TransferFunction>
void EmissionModule::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(m_Type, "m_Type");
    transfer.Transfer(rate, "rate");
    static const char* const kMin[kStoredBursts] = {"cnt0", "cnt1", "cnt2", "cnt3"};
    static const char* const kMax[kStoredBursts] = {"cntmax0", "cntmax1", "cntmax2", "cntmax3"};
    static const char* const kTime[kStoredBursts] = {"time0", "time1", "time2", "time3"};
    for (int i = 0; i < kStoredBursts; ++i)
        TransferCount(transfer, burstMinCount[i], kMin[i]);
    for (int i = 0; i < kStoredBursts; ++i)
        TransferCount(transfer, burstMaxCount[i], kMax[i]);
    for (int i = 0; i < kStoredBursts; ++i)
        transfer.Transfer(burstTime[i], kTime[i]);
    if constexpr (TransferFunction::IsWriting())
    {
        // The layout has room for four: the first four (the earliest) are stored.
        uint8_t stored = std::min<uint8_t>(m_BurstCount, kStoredBursts);
        transfer.Transfer(stored, "m_BurstCount");
    }
    else
        transfer.Transfer(m_BurstCount, "m_BurstCount");
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
    {
        if constexpr (TransferFunction::IsConvertingRead())
        {
            // Bursts past the four of the layout, as far as the stored tree names them.
            for (int i = kStoredBursts; i < m_BurstCount; ++i)
            {
                char name[16];
                std::snprintf(name, sizeof(name), "time%d", i);
                transfer.Transfer(burstTime[i], name);
                if (!transfer.DidReadLastField())
                {
                    m_BurstCount = uint8_t(i);
                    break;
                }
                std::snprintf(name, sizeof(name), "cnt%d", i);
                TransferCount(transfer, burstMinCount[i], name);
                std::snprintf(name, sizeof(name), "cntmax%d", i);
                TransferCount(transfer, burstMaxCount[i], name);
            }
        }
        else
            m_BurstCount = std::min<uint8_t>(m_BurstCount, kStoredBursts);
        if (transfer.IsVersionAtMost(1))
            for (int i = 0; i < kMaxBursts; ++i)
                burstMaxCount[i] = burstMinCount[i];
    }
}
