#pragma once

#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleSystemModules.h"
#include "Runtime/Serialize/PPtr.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/CollisionCacheMap.h"

#include <cstddef>
#include <cstdint>

// The particle collision module: particles against planes or the physics world.

class ParticleStore;
struct ParticleSystemMainParameters;
struct ParticleSystemPlayState;

// What detection found for one particle in one step: the plane to collide with (distance the
// largest float when none), flags (bit 0 a fresh exact cast, bits 1-31 the collider's instance id,
// -1 none and 0 for planes) and the body's instance id.
struct ParticleCollisionCandidate
{
    Vector3f normal;
    float distance;
    int32_t flags;
    int32_t bodyId;
};

// One collision plane of a frame: Dot(normal, p) + distance = 0, the normal of unit length.
struct ParticleCollisionPlane
{
    Vector3f normal;
    float distance;
};

// What one collision step did: rays cast, cache look-ups and plane hits.
struct ParticleCollisionStepCounts
{
    size_t raycasts = 0;
    size_t lookups = 0;
    size_t planeHits = 0;
};

// Collisions of a system's particles with up to six planes (type 0, each a transform's up axis
// through its position) or with the physics world (type 1, 3D or 2D by collisionMode), with
// damping, bounce, lifetime lost per collision and a kill speed. Settings are written on the main
// thread; the response's generator is reseeded whenever the system restarts.
class CollisionModule : public ParticleSystemModule
{
public:
    static constexpr int kMaxPlanes = 6;

    CollisionModule();
    static const char* GetTypeString() { return "CollisionModule"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
    // Curve multipliers into their ranges (dampen and energy loss [0, 1], bounce [0, 2]) with
    // their forms rebuilt; radiusScale at least 0.01.
    void CheckConsistency();
    // The generator from the main block's seed, or the next process-wide seed when that is 0.
    void Reseed(const ParticleSystemMainParameters& main);
    void InitializeAfterLoad(const ParticleSystemMainParameters& main) { Reseed(main); }

    // Main thread, before the update jobs: the frame's plane list from the live plane slots, in
    // world space (planes type only).
    void PreparePlanes(const ParticleSystemMainParameters& main, ParticleSystemPlayState& playState) const;
    // The update job, before the steps: the plane list into simulation space when the particles
    // live in the emitter's space.
    void TransformPlanesToLocal(const ParticleSystemMainParameters& main, ParticleSystemPlayState& playState) const;
    // Main thread, after the update jobs.
    static void FreePlanes(ParticleSystemPlayState& playState);
    // One step of length dt for the particles [fromIndex, count): detection, the budget words and
    // the response (bounce, dampen, lifetime lost, sub-emitters, events, kills). The update job.
    void Update(const ParticleSystemMainParameters& main, ParticleSystemPlayState& playState, ParticleStore& store,
                size_t fromIndex, float dt);
    // World detection over [fromIndex, count): one batched cast for the step's window, the cache
    // for the other particles. Fills the candidates and the counts; false without a cast interface.
    bool DetectWorld(const ParticleSystemMainParameters& main, const ParticleSystemPlayState& playState,
                     const ParticleStore& store, size_t fromIndex, float dt, ParticleCollisionCandidate* candidates,
                     size_t& windowStart, ParticleCollisionStepCounts& counts);

    // Quality as detection uses it: below 0 is 0, above 2 is 1.
    int32_t GetEffectiveQuality() const { return quality < 0 ? 0 : quality > 2 ? 1 : quality; }
    const CollisionCacheMap& GetCache() const { return cache; }
    const ParticleCollisionStepCounts& GetLastStepCounts() const { return lastStep; }

    // The cache starts over once it holds this many cells: a system that roams keeps its memory
    // bounded, at the price of a few casts' worth of planes.
    static constexpr size_t kMaxCacheCells = 65536;

    int32_t type = 0;          // 0 planes, 1 world
    int32_t collisionMode = 0; // world: 0 3D physics, 1 2D physics
    PPtr<Transform> planes[kMaxPlanes];
    MinMaxCurve m_Dampen;
    MinMaxCurve m_Bounce;
    MinMaxCurve m_EnergyLossOnCollision;
    float minKillSpeed = 0.0f;
    float radiusScale = 1.0f;
    uint32_t collidesWith = 0xFFFFFFFFu; // layer mask
    int32_t maxCollisionShapes = 256;
    int32_t quality = 0; // 0 high, 1 medium, 2 low
    float voxelSize = 0.5f;
    bool collisionMessages = false;
    bool collidesWithDynamic = true;
    bool interiorCollisions = true;
    // The response's draws: bounce, energy loss and dampen per collision.
    XorshiftRandom rand;

private:
    void DetectPlanes(const ParticleSystemPlayState& playState, const ParticleStore& store, size_t fromIndex,
                      ParticleCollisionCandidate* candidates, ParticleCollisionStepCounts& counts) const;
    void Respond(const ParticleSystemMainParameters& main, ParticleSystemPlayState& playState, ParticleStore& store,
                 size_t fromIndex, float dt, ParticleCollisionCandidate* candidates);
    // The cell planes of the cast hits, remembered for the particles that are not cast.
    CollisionCacheMap cache;
    ParticleCollisionStepCounts lastStep;

    // The stored "BitField" of the layer mask.
    struct StoredLayerMask
    {
        static const char* GetTypeString() { return "BitField"; }
        uint32_t* bits;
        template <class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.SetVersion(2);
            transfer.Transfer(*bits, "m_Bits", 0x400001);
        }
    };
};

template <class TransferFunction>
void CollisionModule::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(type, "type");
    transfer.Transfer(collisionMode, "collisionMode");
    static const char* const kPlaneNames[kMaxPlanes] = {"plane0", "plane1", "plane2", "plane3", "plane4", "plane5"};
    for (int i = 0; i < kMaxPlanes; ++i)
        transfer.Transfer(planes[i], kPlaneNames[i]);
    transfer.Transfer(m_Dampen, "m_Dampen");
    transfer.Transfer(m_Bounce, "m_Bounce");
    transfer.Transfer(m_EnergyLossOnCollision, "m_EnergyLossOnCollision");
    transfer.Transfer(minKillSpeed, "minKillSpeed");
    transfer.Transfer(radiusScale, "radiusScale");
    StoredLayerMask mask{&collidesWith};
    transfer.Transfer(mask, "collidesWith");
    transfer.Transfer(maxCollisionShapes, "maxCollisionShapes");
    transfer.Transfer(quality, "quality");
    transfer.Transfer(voxelSize, "voxelSize");
    transfer.Transfer(collisionMessages, "collisionMessages");
    transfer.Transfer(collidesWithDynamic, "collidesWithDynamic");
    transfer.Transfer(interiorCollisions, "interiorCollisions");
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
    {
        // The first layout kept plain constants; an absent one leaves its multiplier as it was.
        if (transfer.IsVersionAtMost(1))
        {
            transfer.Transfer(m_Dampen.scalar, "dampen");
            transfer.Transfer(m_Bounce.scalar, "bounce");
            transfer.Transfer(m_EnergyLossOnCollision.scalar, "energyLossOnCollision");
            m_Dampen.BuildOptimized();
            m_Bounce.BuildOptimized();
            m_EnergyLossOnCollision.BuildOptimized();
        }
    }
}
