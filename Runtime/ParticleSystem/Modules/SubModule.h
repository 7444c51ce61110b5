#pragma once

#include "Runtime/ParticleSystem/ParticleSystemModules.h"
#include "Runtime/Serialize/PPtr.h"

#include <cstddef>
#include <cstdint>

// The particle sub-emitter module: systems emitted on a particle's birth, collision and death.

class ParticleStore;
class ParticleSystem;
struct ParticleSystemMainParameters;
struct ParticleSystemPlayState;

// The sub-emitters of a system: two slots each for particle birth (0), collision (1) and death
// (2). A slot counts while its reference resolves to a live system; the live ones of a kind are
// numbered in slot order, so the first live one of a kind is its index 0 whichever slot holds it.
// Main thread, except the birth rule.
class SubModule : public ParticleSystemModule
{
public:
    static constexpr int kSlotCount = 6;
    static constexpr int kSlotsPerKind = 2;

    SubModule() : ParticleSystemModule(false) {}
    static const char* GetTypeString() { return "SubModule"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        static const char* const kNames[kSlotCount] = {"subEmitterBirth",     "subEmitterBirth1",
                                                       "subEmitterCollision", "subEmitterCollision1",
                                                       "subEmitterDeath",     "subEmitterDeath1"};
        for (int i = 0; i < kSlotCount; ++i)
            transfer.Transfer(subEmitters[i], kNames[i]);
    }

    // The live sub-systems of every slot, in slot order, and their number.
    int GetSubSystems(ParticleSystem* out[kSlotCount]) const;
    // The live sub-systems of one kind, in slot order, and their number.
    int GetBirthSystems(ParticleSystem* out[kSlotsPerKind]) const { return GetSystemsOfKind(0, out); }
    int GetCollisionSystems(ParticleSystem* out[kSlotsPerKind]) const { return GetSystemsOfKind(1, out); }
    int GetDeathSystems(ParticleSystem* out[kSlotsPerKind]) const { return GetSystemsOfKind(2, out); }
    // 0, 1 or 2; 0 for a kind other than birth, collision and death.
    int CountSubSystems(int kind) const;

    // The birth rule over [from, to): each parent particle emits through each birth entry of the
    // play state while its age less the entry's start delay lies in [0, duration), carrying the
    // fraction of a particle in its accumulator of that entry. The system's update thread.
    static void Update(const ParticleSystemMainParameters& main, ParticleSystemPlayState& playState,
                       ParticleStore& store, size_t from, size_t to, float dt);

    // Slots in the order birth, birth 1, collision, collision 1, death, death 1.
    PPtr<ParticleSystem> subEmitters[kSlotCount];

private:
    int GetSystemsOfKind(int kind, ParticleSystem* out[kSlotsPerKind]) const;
};
