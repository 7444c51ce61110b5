/*
 * Turns the sub-emitter slots into lists of live systems and lets living parent particles emit
 * through the birth entries. The lookups resolve the references afresh on each call, so a system
 * that has gone simply drops out of the list. Update works from the entries in the play state
 * instead and resolves no slot.
 */
#include "Runtime/ParticleSystem/Modules/SubModule.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"

#include <algorithm>

namespace
{
// The class is checked before the cast, so an ID that now names another kind of object gives null.
ParticleSystem* Resolve(const PPtr<ParticleSystem>& reference)
{
    if (reference.IsNull())
        return nullptr;
    Object* object = DereferenceInstanceID(reference.GetInstanceID());
    return object != nullptr && IsDerivedFrom(*object, ParticleSystem::kClassID) ? static_cast<ParticleSystem*>(object)
                                                                                   : nullptr;
}
} // namespace

int SubModule::GetSubSystems(ParticleSystem* out[kSlotCount]) const
{
    int count = 0;
    for (const PPtr<ParticleSystem>& reference : subEmitters)
        if (ParticleSystem* system = Resolve(reference))
            out[count++] = system;
    return count;
}

int SubModule::GetSystemsOfKind(int kind, ParticleSystem* out[kSlotsPerKind]) const
{
    int count = 0;
    // Kind 1 reads slots 2 and 3. The kind is not checked here, so callers must pass 0 to 2.
    for (int slot = kind * kSlotsPerKind; slot < (kind + 1) * kSlotsPerKind; ++slot)
        if (ParticleSystem* system = Resolve(subEmitters[slot]))
            out[count++] = system;
    return count;
}

int SubModule::CountSubSystems(int kind) const
{
    if (kind < 0 || kind > 2)
        return 0;
    ParticleSystem* systems[kSlotsPerKind];
    return GetSystemsOfKind(kind, systems);
}

void SubModule::Update(const ParticleSystemMainParameters& main, ParticleSystemPlayState& playState,
                       ParticleStore& store, size_t from, size_t to, float dt)
{
    // Entry i carries its fractions in accumulator array i; an entry without one emits nothing.
    const int32_t entries = std::min(playState.birthSubEmitterCount, store.emitAccumulatorCount);
    for (int32_t e = 0; e < entries; ++e)
    {
        const SubEmitterEntry& entry = playState.birthSubEmitters[e];
        float* carry = store.emitAccumulator[e].data();
        for (size_t j = from; j < to; ++j)
        {
            // Age in seconds since the entry's delay ended: 50 percent of a 4 second life (inverse
            // 0.25) is 2, less a delay of 0.5 gives 1.5.
            const float a = store.agePercent[j] * 0.01f / store.invStartLifetime[j] - entry.startDelay;
            // Written as a negation so that an age that is no number is skipped too.
            if (!(a >= 0.0f && a < entry.duration))
                continue;
            EmissionAccumulator accumulator{0.0f, carry[j]};
            ParticleSystem::TriggerSubEmitter(accumulator, entry, main, playState, store, kSubEmitterBirth, e, j, a, dt,
                                              entry.duration);
            // The remainder goes back to the particle's own slot; without this, fractions would be
            // lost between updates.
            carry[j] = accumulator.carry;
        }
    }
}
