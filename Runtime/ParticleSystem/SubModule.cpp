/*
 * Resolves the stored sub-emitter references to live particle systems, packing the hits at the
 * front of the caller's array and returning their number.
 */
#include "Runtime/ParticleSystem/SubModule.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"

namespace
{
ParticleSystem* Resolve(const PPtr<ParticleSystem>& reference)
{
    if (reference.IsNull())
        return nullptr;
    Object* object = DereferenceInstanceID(reference.GetInstanceID());
    // An instance ID can name an object of another class, so the type is checked before the
    // static_cast.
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
    // Slots are grouped by kind, so kind 1 starts at slot kSlotsPerKind. The kind is used
    // unchecked; CountSubSystems rejects values outside 0 to 2 first.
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
