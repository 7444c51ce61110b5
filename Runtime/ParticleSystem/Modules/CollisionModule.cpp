/*
 * Finds a surface that each particle may have met during a step, then bounces, ages, reports or
 * kills the particle. Surfaces are either planes taken from transforms or hits of physics queries,
 * and both arrive as one candidate plane per particle, which Respond consumes. Planes have to be
 * prepared first, then moved to local space once if the system simulates there, and freed after
 * use. World detection may spread its rays over several steps: a moving window of particles is
 * cast within a budget, and the others read planes cached from earlier hits.
 */
#include "Runtime/ParticleSystem/Modules/CollisionModule.h"

#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Geometry/RaycastHit.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Modules/IPhysics2D.h"
#include "Runtime/Modules/IRaycast.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/ParticleSystem/CollisionEvents.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// The 2D physics' batched particle cast over its circle query (the interface's one non-virtual member).
int32_t IPhysics2D::BatchedRaycast(const ParticleCollisionRay* rays, int32_t rayCount, ParticleCollisionHit* hits,
                                  int32_t layerMask, int32_t limit)
{
    // One hit per ray fits the caller's array: never more than that, nor more than asked for.
    const int32_t cap = std::min(limit, rayCount);
    if (rays == nullptr || hits == nullptr || cap <= 0)
        return 0;
    const float offset = GetContactOffset();
    int32_t written = 0;
    // Once the cap is reached the remaining rays are not cast, so rays early in the batch take
    // precedence.
    for (int32_t i = 0; i < rayCount && written < cap; ++i)
    {
        const ParticleCollisionRay& ray = rays[i];
        // Rays with a tiny, negative or NaN radius are skipped. They use up no hit slot, which is
        // why each hit carries its ray's index.
        if (!(ray.radius > 0.0001f))
            continue;
        const float dx = ray.end.x - ray.start.x, dy = ray.end.y - ray.start.y;
        const float distance = std::sqrt(dx * dx + dy * dy);
        const float origin[2] = {ray.start.x, ray.start.y};
        // A particle that did not move has no direction; zeros avoid dividing by a zero distance.
        const float direction[2] = {distance > 0.0f ? dx / distance : 0.0f, distance > 0.0f ? dy / distance : 0.0f};
        Physics2DCircleHit found;
        if (!CastParticleCircle(origin, direction, distance, ray.radius, layerMask, found))
            continue;
        ParticleCollisionHit& hit = hits[written++];
        hit.rayIndex = ray.index;
        // The point is pushed out along the normal by the contact offset. The 2D query knows no
        // depth, so z comes from the ray's end.
        hit.point = Vector3f(found.point[0] + found.normal[0] * offset, found.point[1] + found.normal[1] * offset, ray.end.z);
        hit.normal = Vector3f(found.normal[0], found.normal[1], 0.0f);
        hit.colliderId = found.colliderId;
        hit.bodyId = found.bodyId;
    }
    return written;
}

namespace
{
// NaN fails both comparisons and becomes the low end.
float ClampScalar(float value, float lo, float hi)
{
    return value >= lo ? std::min(value, hi) : lo;
}
} // namespace

CollisionModule::CollisionModule() : ParticleSystemModule(false)
{
    // SetScalar is used even where the value equals the default of 1, because it also builds the
    // polynomial forms. The result is a full bounce without dampening or loss of lifetime.
    m_Dampen.SetScalar(0.0f);
    m_Bounce.SetScalar(1.0f);
    m_EnergyLossOnCollision.SetScalar(0.0f);
}

void CollisionModule::CheckConsistency()
{
    m_Dampen.scalar = ClampScalar(m_Dampen.scalar, 0.0f, 1.0f);
    // Each rebuild has to follow its clamp, since the forms contain the multiplier.
    m_Dampen.BuildOptimized();
    // Up to 2, so a bounce may return as much as twice the speed along the normal.
    m_Bounce.scalar = ClampScalar(m_Bounce.scalar, 0.0f, 2.0f);
    m_Bounce.BuildOptimized();
    m_EnergyLossOnCollision.scalar = ClampScalar(m_EnergyLossOnCollision.scalar, 0.0f, 1.0f);
    m_EnergyLossOnCollision.BuildOptimized();
    // The negated comparison turns NaN into the minimum too.
    if (!(radiusScale >= 0.01f))
        radiusScale = 0.01f;
}

void CollisionModule::Reseed(const ParticleSystemMainParameters& main)
{
    // A main seed of 0 asks for a fresh one; any other value makes the sequence of collision draws
    // repeatable.
    rand.Seed(main.randomSeed != 0 ? main.randomSeed : GetNextRandomSeed());
}

// ---- planes -----------------------------------------------------------------------------------

namespace
{
// Marks a candidate without a surface. Respond compares for equality, so whatever fills a
// candidate must write exactly this constant.
constexpr float kNoPlane = 3.4028235e38f;
constexpr float kEpsilon = 1.1920929e-7f;
// Flags hold the collider id shifted left by one, with the exact mark in bit 0. This value is -2,
// so shifting it back gives -1 whether or not the mark is set.
constexpr int32_t kNoCollider = int32_t(0xFFFFFFFEu);

ParticleCollisionPlane NormalizedPlane(const Vector3f& normal, float distance)
{
    const float length = Magnitude(normal);
    // A zero or NaN length leaves the plane as it is instead of dividing by it.
    if (!(length > 0.0f))
        return {normal, distance};
    // The distance is scaled along with the normal, which keeps the same plane: normal (0, 2, 0)
    // with distance -4 becomes (0, 1, 0) with -2, still y = 2.
    return {normal / length, distance / length};
}

void ResetCandidate(ParticleCollisionCandidate& candidate, bool exact)
{
    candidate.distance = kNoPlane;
    // The exact mark is set here, before the query, and carried over when a hit overwrites the
    // flags.
    candidate.flags = kNoCollider | (exact ? 1 : 0);
    candidate.bodyId = -1;
}

struct CachedPlane
{
    Vector3f normal;
    float distance;
};
// DetectWorld copies planes into and out of the cache as 16 raw bytes, so the size must match.
static_assert(sizeof(CachedPlane) == 16, "a cached plane fills the cache's payload");
} // namespace

void CollisionModule::PreparePlanes(const ParticleSystemMainParameters&, ParticleSystemPlayState& playState) const
{
    // Releases the list of an earlier call, so that preparing again does not leak it, and leaves
    // no planes if one of the returns below is taken.
    FreePlanes(playState);
    if (type != 0)
        return;
    // A slot counts while it names a live component of a game object with a transform.
    Transform* live[kMaxPlanes];
    int32_t count = 0;
    for (const PPtr<Transform>& slot : planes)
    {
        if (slot.IsNull())
            continue;
        auto* component = dynamic_cast<Component*>(DereferenceInstanceID(slot.GetInstanceID()));
        GameObject* gameObject = component != nullptr ? component->GetGameObjectPtr() : nullptr;
        // Live slots are packed together, so the list has no gaps and may be shorter than the
        // number of slots.
        if (Transform* transform = gameObject != nullptr ? gameObject->GetTransformPtr() : nullptr)
            live[count++] = transform;
    }
    if (count == 0)
        return;
    auto* list = static_cast<ParticleCollisionPlane*>(MallocAlignedWithLabel(
        count * sizeof(ParticleCollisionPlane), 16, kMemTempAlloc, kAllocateOptionReturnNullOnFailure, __FILE__, __LINE__));
    if (list == nullptr)
        return; // memory refused: no planes this frame
    for (int32_t k = 0; k < count; ++k)
    {
        const Transform* transform = live[k];
        const Vector3f n = RotateVectorByQuat(transform->GetRotation(), Vector3f(0, 1, 0));
        // A plane faces along its transform's up axis and satisfies n · p + distance = 0. An
        // unrotated transform at y = 2 gives distance -2, so a point at y = 5 lies 3 above it.
        list[k] = NormalizedPlane(n, -Dot(n, transform->GetPosition()));
    }
    playState.collisionPlanes = list;
    playState.collisionPlaneCount = count;
}

void CollisionModule::TransformPlanesToLocal(const ParticleSystemMainParameters& main,
                                             ParticleSystemPlayState& playState) const
{
    // The list is rewritten in place, so this may run only once after each PreparePlanes; a second
    // run would apply the matrix again.
    if (type != 0 || !main.moveWithTransform || playState.collisionPlanes == nullptr)
        return;
    auto* list = static_cast<ParticleCollisionPlane*>(const_cast<void*>(playState.collisionPlanes));
    const Matrix4x4f& m = playState.worldToLocal;
    for (int32_t k = 0; k < playState.collisionPlaneCount; ++k)
    {
        // With a unit normal, normal × -distance is the plane's point nearest the origin. Moving
        // that point and the normal separately gives the new plane. If the matrix halves lengths,
        // y = 2 yields the point y = 1, a normal of length 0.5 and distance -0.5, which normalise
        // to 1 and -1.
        const Vector3f p = m.MultiplyPoint3(list[k].normal * -list[k].distance);
        const Vector3f n = m.MultiplyVector3(list[k].normal);
        list[k] = NormalizedPlane(n, -Dot(n, p));
    }
}

void CollisionModule::FreePlanes(ParticleSystemPlayState& playState)
{
    // The label must be the one PreparePlanes allocated with.
    if (playState.collisionPlanes != nullptr)
        FreeWithLabel(const_cast<void*>(playState.collisionPlanes), kMemTempAlloc);
    // Clearing pointer and count makes a repeated call harmless and lets DetectPlanes see an empty
    // list.
    playState.collisionPlanes = nullptr;
    playState.collisionPlaneCount = 0;
}

void CollisionModule::DetectPlanes(const ParticleSystemPlayState& playState, const ParticleStore& store,
                                   size_t fromIndex, ParticleCollisionCandidate* candidates,
                                   ParticleCollisionStepCounts& counts) const
{
    const auto* list = static_cast<const ParticleCollisionPlane*>(playState.collisionPlanes);
    const int32_t planeCount = list != nullptr ? playState.collisionPlaneCount : 0;
    const size_t count = store.GetParticleCount();
    for (size_t i = fromIndex; i < count; ++i)
    {
        ParticleCollisionCandidate& candidate = candidates[i];
        // The candidates arrive uninitialised. Without a hit only the distance is written, so it
        // has to be tested before the other fields are read.
        candidate.distance = kNoPlane;
        const float radius = store.size[i] * 0.5f * radiusScale;
        for (int32_t k = 0; k < planeCount; ++k)
        {
            // Compares the signed height of the particle's centre with its radius. The first plane
            // in list order that is touched wins, even if a later one is penetrated more deeply.
            if (Dot(list[k].normal, store.position[i]) + list[k].distance <= radius)
            {
                candidate.normal = list[k].normal;
                candidate.distance = list[k].distance;
                candidate.flags = 0;
                // Flags of 0 give a collider id of 0, for which Respond sends no collision event.
                candidate.bodyId = 0;
                ++counts.planeHits;
                break;
            }
        }
    }
}

// ---- world ------------------------------------------------------------------------------------

bool CollisionModule::DetectWorld(const ParticleSystemMainParameters& main, const ParticleSystemPlayState& playState,
                                  const ParticleStore& store, size_t fromIndex, float dt,
                                  ParticleCollisionCandidate* candidates, size_t& windowStart,
                                  ParticleCollisionStepCounts& counts)
{
    IRaycast* raycast3D = collisionMode == 0 ? GetRaycastInterface() : nullptr;
    IPhysics2D* physics2D = collisionMode == 1 ? GetPhysics2DModule() : nullptr;
    // Without the physics module that the mode asks for, Update leaves the particles as they are.
    if (raycast3D == nullptr && physics2D == nullptr)
        return false;

    const size_t count = store.GetParticleCount();
    const bool useCache = GetEffectiveQuality() != 0;
    const bool local = main.moveWithTransform;
    const Matrix4x4f& toWorld = playState.localToWorld;
    // The particles from start up to end are cast this step. Without the cache that is all of
    // them, whatever the budget.
    size_t start = fromIndex, end = count;
    if (useCache)
    {
        const int64_t next = playState.raycastWindowStart;
        // A stored start at or past the particle count falls back to fromIndex, which is how the
        // window wraps around. With 100 particles, a start of 90 and a budget of 30, ten rays are
        // cast; Update then stores 120, and the next step begins at the front again.
        if (next >= 0 && uint64_t(next) < count)
            start = std::max(size_t(next), fromIndex);
        const int64_t budget = std::max<int64_t>(playState.collisionBudget, 0);
        end = size_t(std::min<int64_t>(int64_t(count), int64_t(start) + budget));
        end = std::max(end, start);
    }
    windowStart = start;
    const float rayLength = std::max(voxelSize, 4.0f * voxelSize);
    const size_t rayCount = end - start;

    if (rayCount > 0)
    {
        dynamic_array<ParticleCollisionRay> rays(kMemTempAlloc);
        dynamic_array<ParticleCollisionHit> hits(kMemTempAlloc);
        // One hit slot per ray is enough, because both queries' results are limited to rayCount.
        if (!rays.resize_uninitialized(rayCount) || !hits.resize_uninitialized(rayCount))
            return false; // memory refused: no collisions this step
        for (size_t i = start; i < end; ++i)
        {
            const Vector3f v = store.velocity[i] + store.animatedVelocity[i];
            // The position has already been advanced, so the step's start is found by going back
            // along the total velocity.
            const Vector3f s = store.position[i] - v * dt;
            Vector3f e = store.position[i];
            if (useCache)
            {
                const Vector3f d = e - s;
                const float length = Magnitude(d);
                const Vector3f u = length > 0.0f ? d / length : Vector3f(0, 0, 0);
                // With the cache the ray has a fixed length instead of the step's, so it can find
                // a surface the particle has not reached yet. Respond later checks whether this
                // step really crosses it.
                e = s + u * rayLength;
            }
            ParticleCollisionRay& ray = rays[i - start];
            // Relative to the window's start, which is added again when a hit is matched to its
            // candidate.
            ray.index = int32_t(i - start);
            // Physics works in world space, so the rays of a locally simulated system are
            // converted here and the hits converted back below.
            ray.start = local ? toWorld.MultiplyPoint3(s) : s;
            ray.end = local ? toWorld.MultiplyPoint3(e) : e;
            ray.radius = store.size[i] * 0.5f * radiusScale;
            ResetCandidate(candidates[i], !useCache);
        }

        size_t hitCount = 0;
        if (raycast3D != nullptr)
        {
            dynamic_array<RaycastSegment> segments(kMemTempAlloc);
            dynamic_array<BatchedRaycastHit> found(kMemTempAlloc);
            if (!segments.resize_uninitialized(rayCount) || !found.resize_uninitialized(rayCount))
                return false;
            for (size_t k = 0; k < rayCount; ++k)
                segments[k] = RaycastSegment{rays[k].start, rays[k].end};
            hitCount = std::min(raycast3D->BatchedRaycast(segments, found.data(), int32_t(collidesWith),
                                                          collidesWithDynamic, maxCollisionShapes,
                                                          kQueryTriggerUseGlobal, interiorCollisions),
                                rayCount);
            for (size_t h = 0; h < hitCount; ++h)
                hits[h] = ParticleCollisionHit{found[h].segmentIndex, found[h].point, found[h].normal,
                                               found[h].colliderInstanceID, found[h].bodyInstanceID};
        }
        else
        {
            const int32_t n = physics2D->BatchedRaycast(rays.data(), int32_t(rayCount), hits.data(),
                                                        int32_t(collidesWith), maxCollisionShapes);
            // Clamped because the count comes from the query and is used to index the hits.
            hitCount = size_t(std::clamp<int32_t>(n, 0, int32_t(rayCount)));
        }

        const Matrix4x4f& toLocal = playState.worldToLocal;
        for (size_t h = 0; h < hitCount; ++h)
        {
            const ParticleCollisionHit& hit = hits[h];
            if (hit.rayIndex < 0 || size_t(hit.rayIndex) >= rayCount)
                continue; // not one of this batch's rays
            const Vector3f point = local ? toLocal.MultiplyPoint3(hit.point) : hit.point;
            const Vector3f normal = local ? toLocal.MultiplyVector3(hit.normal) : hit.normal;
            ParticleCollisionCandidate& candidate = candidates[start + size_t(hit.rayIndex)];
            candidate.normal = normal;
            // Stores the hit as a plane in simulation space, the form Respond expects. If a ray
            // has several hits, the last one stays.
            candidate.distance = -Dot(point, normal);
            candidate.flags = int32_t(uint32_t(hit.colliderId) << 1) | (candidate.flags & 1);
            candidate.bodyId = hit.bodyId;
            if (useCache)
            {
                // A full cache is emptied as a whole, and later hits fill it again.
                if (cache.GetCount() >= kMaxCacheCells)
                    cache.Clear();
                const ParticleCollisionRay& ray = rays[size_t(hit.rayIndex)];
                const CachedPlane plane{candidate.normal, candidate.distance};
                uint8_t payload[16];
                std::memcpy(payload, &plane, sizeof(payload));
                // The key is the ray in world space, while the stored plane is in simulation
                // space. The lookup below therefore builds its key the same way and uses the plane
                // unconverted.
                cache.Insert(ray.start, ray.end - ray.start, payload, hit.colliderId, hit.bodyId, voxelSize);
            }
        }
    }
    counts.raycasts += rayCount;

    if (useCache)
    {
        auto lookUp = [&](size_t i) {
            ParticleCollisionCandidate& candidate = candidates[i];
            // Resetting first means that a cache miss leaves the particle without a surface for
            // this step.
            ResetCandidate(candidate, false);
            Vector3f p = store.position[i];
            Vector3f s = p - (store.velocity[i] + store.animatedVelocity[i]) * dt;
            if (local)
            {
                p = toWorld.MultiplyPoint3(p);
                s = toWorld.MultiplyPoint3(s);
            }
            uint8_t payload[16];
            int32_t colliderId = 0, bodyId = 0;
            if (cache.Lookup(s, p - s, payload, colliderId, bodyId, voxelSize))
            {
                CachedPlane plane;
                std::memcpy(&plane, payload, sizeof(plane));
                candidate.normal = plane.normal;
                candidate.distance = plane.distance;
                // The exact mark stays clear, so Respond checks that the cached plane is really
                // crossed.
                candidate.flags = int32_t(uint32_t(colliderId) << 1);
                candidate.bodyId = bodyId;
            }
        };
        // The particles on both sides of the window are looked up after the casts, so they can
        // already use planes inserted in this step.
        for (size_t i = fromIndex; i < start; ++i)
            lookUp(i);
        for (size_t i = end; i < count; ++i)
            lookUp(i);
        counts.lookups += (start - fromIndex) + (count - end);
    }
    return true;
}

// ---- the step ---------------------------------------------------------------------------------

void CollisionModule::Update(const ParticleSystemMainParameters& main, ParticleSystemPlayState& playState,
                             ParticleStore& store, size_t fromIndex, float dt)
{
    // Cleared before the first return, so that a step without work reports zeros rather than the
    // previous counts.
    lastStep = ParticleCollisionStepCounts();
    const size_t count = store.GetParticleCount();
    if (fromIndex >= count)
        return;
    store.SetCollisionEventsEnabled(collisionMessages ? 1 : 0);

    dynamic_array<ParticleCollisionCandidate> candidates(kMemTempAlloc);
    // Sized for the whole store so that candidates share the particles' indices; entries before
    // fromIndex stay uninitialised and unread.
    if (!candidates.resize_uninitialized(count))
        return; // memory refused: no collisions this step
    ParticleCollisionStepCounts counts;
    if (type == 0)
        DetectPlanes(playState, store, fromIndex, candidates.data(), counts);
    else
    {
        const int64_t budget = playState.collisionBudget;
        size_t windowStart = fromIndex;
        if (!DetectWorld(main, playState, store, fromIndex, dt, candidates.data(), windowStart, counts))
            return;
        // The window advances by the budget as it stood before the casts, which is why it is read
        // before DetectWorld. What the rays did not use up stays in collisionBudget.
        playState.raycastWindowStart = int64_t(windowStart) + budget;
        playState.collisionBudget = std::max<int64_t>(budget - int64_t(counts.raycasts), 0);
    }
    lastStep = counts;
    if (counts.raycasts + counts.lookups + counts.planeHits == 0)
        return;
    Respond(main, playState, store, fromIndex, dt, candidates.data());
    // Sorting has to wait until Respond has pushed the step's events.
    if (store.GetCollisionEventsEnabled())
        CollisionEventBuffers::SortCurrent(store);
}

void CollisionModule::Respond(const ParticleSystemMainParameters& main, ParticleSystemPlayState& playState,
                              ParticleStore& store, size_t fromIndex, float dt, ParticleCollisionCandidate* candidates)
{
    const bool world = type != 0;
    const bool local = main.moveWithTransform;
    const float minKillSpeedSq = minKillSpeed * minKillSpeed;
    size_t count = store.GetParticleCount();
    // The index advances only when the particle stays; after a kill the same slot holds another
    // particle.
    for (size_t i = fromIndex; i < count;)
    {
        const ParticleCollisionCandidate& candidate = candidates[i];
        if (candidate.distance == kNoPlane)
        {
            ++i;
            continue;
        }
        const Vector3f n = candidate.normal;
        const float d = candidate.distance;
        const Vector3f v = store.velocity[i] + store.animatedVelocity[i];
        const Vector3f x = store.position[i];
        const bool exact = (candidate.flags & 1) != 0;
        Vector3f c;
        if (world)
        {
            const Vector3f s = v * dt;
            const Vector3f begin = x - s;
            const float e = Dot(n, s);
            // Motion parallel to the plane would divide by zero below. For planes from the cached
            // path, motion away from the surface is not a collision either.
            if (std::fabs(e) < kEpsilon || (e >= 0.0f && !exact))
            {
                ++i;
                continue;
            }
            // The fraction of the step at which the plane is reached. Starting 1 above it and
            // moving 2 down gives -(1) / -2 = 0.5.
            const float t = -(d + Dot(n, begin)) / e;
            // The longer rays may have hit something beyond this step, so only a crossing inside
            // it counts. Exact rays span just the step and skip the test.
            if (!exact && (t < 0.0f || t > 1.0f))
            {
                ++i;
                continue;
            }
            // The small push along the normal keeps the contact point on the outer side of the
            // surface.
            c = begin + s * t + n * 0.00001f;
        }
        else
        {
            const float h = Dot(n, x) + d;
            const float r = store.size[i] * 0.5f * radiusScale;
            const float nv = Dot(n, v);
            if (h > r || std::fabs(nv) < kEpsilon)
            {
                ++i;
                continue;
            }
            // Slides the centre along its velocity to where its height equals the radius. With h =
            // 0.2, r = 0.5 and nv = -3 the time is -0.1, so the contact lies 0.1 s back.
            c = x + v * ((r - h) / nv);
        }

        // The response: reflect, dampen and keep the bounce's share of the normal part.
        const float bounce = m_Bounce.Evaluate(0.0f, rand.NextFloat());
        // Each property takes its own draw, in this order, even if its state ignores the random
        // value, so the number of draws per collision does not depend on the settings. Curves are
        // read at time 0.
        const float energyLoss = m_EnergyLossOnCollision.Evaluate(0.0f, rand.NextFloat());
        const float dampen = m_Dampen.Evaluate(0.0f, rand.NextFloat());
        const float k = 1.0f - dampen;
        const float m = 1.0f - bounce;
        // The part of the path beyond the contact is answered like the velocity, so the particle
        // ends where the bounce would have taken it.
        const Vector3f a = x - c;
        const Vector3f a1 = (a - n * (2.0f * Dot(a, n))) * k;
        store.position[i] = c + (a1 - n * (m * Dot(n, a1)));
        const Vector3f v1 = (v - n * (2.0f * Dot(v, n))) * k;
        // Removes the share m of the normal part. With an upward normal, dampen 0.5 and bounce
        // 0.5, a velocity of (1, -2, 0) is reflected and dampened to (0.5, 1, 0) and ends as (0.5,
        // 0.5, 0).
        const Vector3f v2 = v1 - n * (m * Dot(n, v1));
        // Only the persistent part is stored, so that adding the animated part again gives the
        // answered total.
        store.velocity[i] = v2 - store.animatedVelocity[i];

        // The sub-emitters fire after the bounce is stored but before the energy loss ages the
        // particle or a kill replaces it.
        for (int32_t j = 0; j < playState.collisionSubEmitterCount; ++j)
        {
            EmissionAccumulator fresh;
            ParticleSystem::TriggerSubEmitter(fresh, playState.collisionSubEmitters[j], main, playState, store,
                                              kSubEmitterCollision, j, i, 0.0001f, 0.0001f, 1.0f);
        }
        // The loss is a share of the whole lifetime: 0.25 adds 25 points to the age.
        store.agePercent[i] += energyLoss * 100.0f;

        const int32_t colliderId = candidate.flags >> 1;
        if (store.GetCollisionEventsEnabled() && colliderId != 0)
        {
            // Events are reported in world space, with the velocity from before the bounce.
            const Vector3f point = local ? playState.localToWorld.MultiplyPoint3(c) : c;
            const Vector3f normal = local ? playState.localToWorld.MultiplyVector3(n) : n;
            const Vector3f velocity = local ? playState.localToWorld.MultiplyVector3(v) : v;
            CollisionEventBuffers::Push(
                store, ParticleStore::MakeCollisionEventRecord(point, normal, velocity, colliderId, candidate.bodyId));
        }

        // An age of exactly 100 survives this test. Comparing squared speeds avoids a root, and a
        // minimum speed of 0 kills nothing.
        if (store.agePercent[i] > 100.0f ||
            SqrMagnitude(store.velocity[i] + store.animatedVelocity[i]) < minKillSpeedSq)
        {
            // The last particle takes the killed one's slot, so its candidate must move with it,
            // and before the kill changes count.
            candidates[i] = candidates[count - 1];
            ParticleSystem::KillParticle(main, playState, store, i, count);
            continue; // the particle moved here is looked at next
        }
        ++i;
    }
    // The kills only lowered the local count; the store is cut to it once, after the loop.
    store.Resize(count);
}
