#pragma once

#include "Runtime/ParticleSystem/ParticleStore.h"

// A particle system's world-collision events and their "OnParticleCollision" messages.

class ParticleSystem;

// A store's two lists of world-collision events: the current one, filled by the update job, and
// the other, whose events the main thread turns into "OnParticleCollision" messages after the jobs.
struct CollisionEventBuffers
{
    // Both lists empty, the first current.
    static void Init(ParticleStore& store);
    // Both lists empty with their storage released.
    static void Free(ParticleStore& store);
    static void Push(ParticleStore& store, const ParticleCollisionEvent& event);
    // The current list by body instance id, ascending.
    static void SortCurrent(ParticleStore& store);
    // The other list becomes current and is emptied.
    static void Swap(ParticleStore& store);
    // One pair of messages per distinct body of the list that is not current, lowest id first:
    // the system's game object is told the body's game object, then the body's the system's. A
    // body that is gone by now gets none. Main thread; handlers run during the walk and may
    // restart, clear or destroy the system.
    static void SendMessages(ParticleStore& store, ParticleSystem& system);
};
