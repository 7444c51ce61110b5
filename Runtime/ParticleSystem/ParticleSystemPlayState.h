#pragma once

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

#include <cstdint>

// A particle system's playback state beside its stores: emission spreading and recorded emissions.

struct SubEmitterEntry;
struct SubEmissionRecord;

// One emission recorded by the analytic mode: when its step ended, how long ago that was, and
// how its rate particles were spread over the step (the others, bursts, at its end).
struct ProceduralEmissionBatch
{
    float time = 0.0f;
    float age = 0.0f;
    float indexOffset = 0.0f;
    float spacing = 0.0f;
    int32_t count = 0;
    uint64_t spacedCount = 0;
    uint32_t reserved = 0;
};

// Spreading of rate-emitted particles within a step and the fractional particle carried on.
struct EmissionAccumulator
{
    float interval = 0.0f;
    float carry = 0.0f;
};

// The run-time state of one system's playback, beside its stores; changed by playback and updates
// on the thread that updates the system.
struct ParticleSystemPlayState
{
    ParticleSystemPlayState() { localToWorld.SetIdentity(); worldToLocal.SetIdentity(); }

    float accumulatedTime = 0.0f;
    float startDelayRemaining = 0.0f;
    bool playing = false;
    bool stopped = true;
    bool stopEmitting = false;
    int64_t collisionBudget = 0;
    int64_t raycastWindowStart = 0;
    bool isSubEmitter = false;
    // Set while the system updates on a job thread: sub-emissions are queued, not applied.
    bool deferSubEmissions = false;
    bool proceduralCapable = true;
    bool proceduralBlocked = false;
    bool notifyScaleChange = false;
    bool culled = false;
    bool firstUpdatePending = true;
    double cullTime = 0.0;
    double stopTime = 0.0;
    int32_t loopCount = 0;
    Matrix4x4f localToWorld;
    Matrix4x4f worldToLocal;
    Vector3f previousPosition = Vector3f(0, 0, 0);
    Vector3f emitterVelocity = Vector3f(0, 0, 0);
    Vector3f shapeScale = Vector3f(1, 1, 1);
    Vector3f emitterScale = Vector3f(1, 1, 1);
    Vector3f boundsMin = Vector3f(0, 0, 0);
    Vector3f boundsMax = Vector3f(0, 0, 0);
    float maxSize = 0.0f;
    float time = 0.0f;
    const SubEmitterEntry* birthSubEmitters = nullptr;
    int32_t birthSubEmitterCount = 0;
    const SubEmitterEntry* collisionSubEmitters = nullptr;
    int32_t collisionSubEmitterCount = 0;
    const SubEmitterEntry* deathSubEmitters = nullptr;
    int32_t deathSubEmitterCount = 0;
    const void* windSources = nullptr;
    int32_t windSourceCount = 0;
    const void* collisionPlanes = nullptr;
    int32_t collisionPlaneCount = 0;
    SubEmissionRecord* pendingSubEmissions = nullptr;
    int32_t pendingSubEmissionCount = 0;
    int32_t pendingSubEmissionCapacity = 0;
    // Triggers the full queue could not hold since it was made; they emit nothing.
    int32_t droppedSubEmissionCount = 0;
    // The one block the three sub-emitter tables live in, while they exist.
    SubEmitterEntry* subEmitterTables = nullptr;
    dynamic_array<ProceduralEmissionBatch> proceduralBatches;
    EmissionAccumulator emissionSpacing;
};
