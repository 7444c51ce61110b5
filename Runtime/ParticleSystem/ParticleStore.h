#pragma once

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

// One collision of a particle with the world, as the collision messages hand it on.
struct ParticleCollisionEvent
{
    Vector3f point;    // world space
    Vector3f normal;   // world space
    Vector3f velocity; // the particle's total velocity before the response, world space
    int32_t colliderId;
    int32_t bodyId; // the collider's rigid body, or the collider without one
};

// The script's record of one particle: 112 bytes, packed, in this order.
struct Particle
{
    Vector3f position;
    Vector3f velocity;
    Vector3f animatedVelocity;
    Vector3f initialVelocity;
    Vector3f axisOfRotation;
    Vector3f rotation;
    Vector3f angularVelocity;
    float size;
    ColorRGBA32 color;
    uint32_t randomSeed;
    float lifetime;      // remaining seconds
    float startLifetime; // seconds
    float emitAccumulator[2];
};
static_assert(sizeof(Particle) == 112, "the script's particle record is 112 bytes");

// A system's particles as one array per attribute, all of the particle count's length; a particle
// is an index. Optional attributes exist once a module or a script needs them and then stay. A
// store is written by its system's one update job or by the main thread while no job runs; the
// live store's reference count is shared with the render jobs.
class ParticleStore
{
public:
    static constexpr int kMaxEmitAccumulators = 2;

    ParticleStore();
    ParticleStore(const ParticleStore&) = delete;
    ParticleStore& operator=(const ParticleStore&) = delete;

    size_t GetParticleCount() const { return position.size(); }
    // Capacity and length of every present array; new elements are left unwritten. False, with
    // the arrays as they were, when memory was refused.
    bool Reserve(size_t count);
    bool Resize(size_t count);
    void Swap(size_t i, size_t j);
    void CopyParticle(size_t to, size_t from);
    // Copies every particle of other to this store's [at, at + other's count), which must exist;
    // this store's flags decide which optional arrays are copied.
    void AppendFrom(const ParticleStore& other, size_t at, bool copyAxis, bool copyAccumulators);

    // Switch optional attributes on, sized to the particle count and cleared (the axis to (0, 1, 0)).
    void EnableAxisOfRotation();
    void EnableRotationalSpeed();
    void Enable3DRotation();
    void EnableInitialVelocity();
    void SetEmitAccumulatorCount(int32_t count);
    void SetCollisionEventsEnabled(uint8_t mode);
    uint8_t GetCollisionEventsEnabled() const { return collisionEventsEnabled; }
    static ParticleCollisionEvent MakeCollisionEventRecord(const Vector3f& point, const Vector3f& normal,
                                                           const Vector3f& velocity, int32_t colliderId, int32_t bodyId);

    // Store <- records [0, count) and records <- store [0, count); count is the caller's, checked
    // against the store by the system. An unused optional attribute is dropped on the way in and
    // reads as zero on the way out, except that without rotational speed the records' angular
    // velocity is left as it was.
    void WriteParticles(const Particle* records, size_t count);
    void ReadParticles(Particle* records, size_t count) const;

    // Attributes.
    dynamic_array<Vector3f> position;
    dynamic_array<Vector3f> velocity;
    dynamic_array<Vector3f> animatedVelocity;
    dynamic_array<Vector3f> initialVelocity;
    dynamic_array<Vector3f> axisOfRotation;
    dynamic_array<float> rotation[3];
    dynamic_array<float> angularVelocity[3];
    dynamic_array<float> size;
    dynamic_array<ColorRGBA32> color;
    dynamic_array<uint32_t> randomSeed;
    dynamic_array<float> agePercent;
    dynamic_array<float> invStartLifetime;
    dynamic_array<float> emitAccumulator[kMaxEmitAccumulators];

    dynamic_array<ParticleCollisionEvent> collisionEvents[2];
    int32_t currentEventBuffer = 0;

    bool usesAxisOfRotation = false;
    bool usesRotationalSpeed = false;
    bool uses3DRotation = false;
    bool usesInitialVelocity = false;
    uint8_t collisionEventsEnabled = 0;
    int32_t emitAccumulatorCount = 0;
    // The owning system's reference and the render jobs'.
    std::atomic<int32_t> refCount{1};

private:
    // Calls visit(array) for every present array.
    template <class Visit>
    void ForEachPresent(Visit visit);
};
