/*
 * Runs the legacy particles: UpdateLegacyParticles walks the list of live emitters, and each
 * emitter's Update emits, lets the animator move the particles, lets the collider bounce them and
 * then puts the renderer in the scene. The particle array and m_State pass through these steps in
 * that order. Collision messages may destroy emitters in mid-walk, so s_WalkIndex and each
 * m_ListIndex are kept in step and objects are looked up again by instance id.
 */
#include "Runtime/ParticleSystem/Legacy/LegacyParticleEmitter.h"

#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/Messages/MessageIdentifier.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Geometry/RaycastHit.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Modules/IRaycast.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/ParticleSystem/Legacy/LegacyParticleAnimator.h"
#include "Runtime/ParticleSystem/Legacy/LegacyParticleRenderer.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>

namespace
{
XorshiftRandom MakeEmitterRandom()
{
    XorshiftRandom random;
    random.Seed(5);
    return random;
}

XorshiftRandom s_EmitterRandom = MakeEmitterRandom();

// The live emitters in joining order, and the position of the running walk (-1: none).
dynamic_array<ParticleEmitter*> s_Emitters(kMemParticles);
ptrdiff_t s_WalkIndex = -1;

// Truncation of a non-negative float; negative and NaN budgets and counts give 0.
uint32_t TruncateCount(float value)
{
    if (!(value > 0.0f))
        return 0;
    // 4294967040 is the largest float below 2^32; converting anything greater to uint32_t is
    // undefined, so such values, infinity included, stop at the same number.
    if (value >= 4294967040.0f)
        return 0xFFFFFF00u;
    return uint32_t(value);
}

// After a completed scene load: one more update of the particles, then both generators restart.
void OnLegacyLevelLoaded()
{
    // The update goes first: its draws would otherwise use up numbers of the freshly restarted
    // sequences.
    UpdateLegacyParticles();
    ParticleEmitter::ResetRandom();
    ParticleAnimator::ResetRandom();
}
} // namespace

void ExtendLegacyBounds(LegacyEmitterState& state, const Vector3f& p)
{
    state.boundsMin = Vector3f(std::min(state.boundsMin.x, p.x), std::min(state.boundsMin.y, p.y),
                               std::min(state.boundsMin.z, p.z));
    state.boundsMax = Vector3f(std::max(state.boundsMax.x, p.x), std::max(state.boundsMax.y, p.y),
                               std::max(state.boundsMax.z, p.z));
}

// ---- the emitter --------------------------------------------------------------------------------

ParticleEmitter::ParticleEmitter(MemoryLabel label) : Component(label), m_Particles(kMemParticles) {}

ParticleEmitter::~ParticleEmitter()
{
    LeaveEmitterList();
}

template <class TransferFunction>
void ParticleEmitter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(ParticleEmitter)

void ParticleEmitter::InitializeClass()
{
    InitializeLegacyParticles();
}

void ParticleEmitter::CleanupClass()
{
    CleanupLegacyParticles();
}

void ParticleEmitter::ResetRandom()
{
    s_EmitterRandom.Seed(5);
}

XorshiftRandom& ParticleEmitter::GetRandom()
{
    return s_EmitterRandom;
}

void ParticleEmitter::JoinEmitterList()
{
    if (m_ListIndex >= 0)
        return;
    // Joins at the end, so an emitter that joins during a walk is still reached by that walk.
    m_ListIndex = int32_t(s_Emitters.size());
    s_Emitters.push_back(this);
}

void ParticleEmitter::LeaveEmitterList()
{
    if (m_ListIndex < 0)
        return;
    const size_t index = size_t(m_ListIndex);
    // Erased in place to keep the joining order. With the walk at 2 and emitter 0 leaving, the
    // rest move down one, s_WalkIndex becomes 1, and the loop's increment goes on at 2 with the
    // former 3.
    s_Emitters.erase(s_Emitters.begin() + index);
    for (size_t i = index; i < s_Emitters.size(); ++i)
        s_Emitters[i]->m_ListIndex = int32_t(i);
    // The walk goes on with the emitter that took this place.
    if (s_WalkIndex >= 0 && ptrdiff_t(index) <= s_WalkIndex)
        --s_WalkIndex;
    m_ListIndex = -1;
}

size_t ParticleEmitter::GetEmitterCount()
{
    return s_Emitters.size();
}

void ParticleEmitter::Update(float dt)
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy() || !enabled)
        return;
    m_State.maxParticleSize = largestSize;
    m_State.grownMaxSize = largestSize;
    // A NaN or negative lifetime gives 0 and an infinite one 1e20, so the animator's growth
    // exponent stays finite.
    m_State.maxLifetime = longestLifetime > 0.0f ? std::min(longestLifetime, 1e20f) : 0.0f;
    m_State.worldSpace = worldSpace;
    if (emitting)
        m_State.hasEmitted = true;
    m_State.emitting = emitting;

    ParticleAnimator* animator = gameObject->QueryComponent<ParticleAnimator>();
    if (emitting)
    {
        // A finished burst leaves the array empty, which would start another one while the
        // deferred destruction is pending; the animator is asked first to prevent that.
        const bool aboutToGo =
                animator != nullptr && singleBurst && m_Particles.empty() && animator->ShouldAutodestruct(m_State);
        if (!aboutToGo)
            TimedEmit(dt);
    }
    if (animator != nullptr)
        animator->Update(m_Particles, m_State, dt);
    if (LegacyParticleCollider* collider = QueryCollider())
    {
        // Taken before the call, because a handler may destroy this emitter; after false, no
        // member may be touched.
        const InstanceID self = GetInstanceID();
        if (!collider->Collide(m_Particles, m_State, dt, self))
            return; // destroyed by a collision message
    }
    if (ParticleRenderer* renderer = gameObject->QueryComponent<ParticleRenderer>())
        renderer->SetInScene(true);
}

void ParticleEmitter::TimedEmit(float dt)
{
    float budgetValue;
    // A burst needs room for highestRate particles, rounded; a steady flow needs rate times
    // lifetime: 10 per second living 2.25 s give 22.5, and 22.5 + 0.99999994 truncates to 23.
    if (singleBurst)
        budgetValue = highestRate > float(kMaxLegacyParticles) ? float(kMaxLegacyParticles) + 0.5f : highestRate + 0.5f;
    else
    {
        const float product = highestRate * longestLifetime;
        budgetValue = product > float(kMaxLegacyParticles) ? float(kMaxLegacyParticles) + 1.0f : product + 0.99999994f;
    }
    const uint32_t budget = TruncateCount(budgetValue);
    m_Particles.reserve(budget);

    const float r = s_EmitterRandom.NextFloat();
    float rate = lowestRate * r + highestRate * (1.0f - r);
    if (float(budget) < rate)
        rate = float(budget);

    uint32_t count;
    if (singleBurst)
        count = m_Particles.empty() ? TruncateCount(rate + 0.5f) : 0;
    else
    {
        // The fraction is carried over: from a remainder of 0, with rate 20 and dt 0.0625, each
        // call adds 1.25, so three calls emit 1 and the fourth emits 2.
        const float a = rate * dt + emissionRemainder;
        count = TruncateCount(a);
        emissionRemainder = a - float(count);
    }
    // Only reserved room is filled here. Particles cut off by it are dropped, as the remainder was
    // taken before.
    const size_t room = m_Particles.capacity() - m_Particles.size();
    count = uint32_t(std::min<size_t>(count, room));

    if (worldSpace)
    {
        // Shifted on each call, emitting or not, so that the difference of the two positions spans
        // one update when it becomes inherited velocity.
        previousPosition = currentPosition;
        currentPosition = GetGameObject().GetTransform().GetPosition();
    }
    else
    {
        previousPosition = Vector3f(0, 0, 0);
        currentPosition = Vector3f(0, 0, 0);
    }
    if (count >= 1)
        Emit(count, dt > 0.00001f ? 1.0f / dt : 1.0f);
}

void ParticleEmitter::Emit(uint32_t count, float invDeltaTime)
{
    if (count == 0)
        return;
    // After a reset both positions are made equal, so the jump to the new place is not inherited
    // as velocity.
    if (resetPending)
    {
        ResetPositions();
        resetPending = false;
    }
    const size_t n = m_Particles.size();
    const size_t m = std::min<size_t>(n + count, kMaxLegacyParticles);
    if (m <= n)
        return;
    LegacyParticle zero{};
    if (!m_Particles.resize(m, zero))
        return; // out of memory: nothing emitted
    Vector3f velocity;
    Matrix3x3f rotation;
    ComputeStartVelocity(invDeltaTime, velocity, rotation);
    SetupParticles(m_Particles, velocity, rotation, n);
}

void ParticleEmitter::ResetPositions()
{
    const Vector3f position = worldSpace ? GetGameObject().GetTransform().GetPosition() : Vector3f(0, 0, 0);
    currentPosition = position;
    previousPosition = position;
}

void ParticleEmitter::ComputeStartVelocity(float invDeltaTime, Vector3f& velocity, Matrix3x3f& rotation)
{
    const Transform& transform = GetGameObject().GetTransform();
    if (worldSpace)
    {
        currentPosition = transform.GetPosition();
        QuaternionToMatrix(transform.GetRotation(), rotation);
        velocity = rotation.MultiplyVector3(localStartVelocity) + worldStartVelocity +
                   (currentPosition - previousPosition) * invDeltaTime * inheritedVelocityShare;
    }
    else
    {
        // Local particles move with the emitter, so its motion is not inherited; only the world
        // velocity has to be turned into its frame.
        rotation = Matrix3x3f::Identity();
        velocity = localStartVelocity + transform.InverseTransformDirection(worldStartVelocity);
    }
}

// ---- world collision ----------------------------------------------------------------------------

bool LegacyParticleCollider::Collide(LegacyParticleArray& particles, LegacyEmitterState& state, float dt,
                                     InstanceID keeper)
{
    const float killSpeedSquared = minKillVelocity * minKillVelocity;
    const bool local = !state.worldSpace;
    Matrix4x4f toWorld = Matrix4x4f::Identity();
    Matrix4x4f toLocal = Matrix4x4f::Identity();
    if (local && m_Owner != nullptr)
    {
        // The ray cast works in world space. The matrix without scale keeps lengths, so speeds and
        // sizes hold in both spaces.
        toWorld = m_Owner->GetTransform().GetLocalToWorldMatrixNoScale();
        Matrix4x4f::InvertAffine(toWorld, toLocal);
    }
    const InstanceID ownerId = m_Owner != nullptr ? m_Owner->GetInstanceID() : 0;
    size_t i = 0;
    while (i < particles.size())
    {
        LegacyParticle& particle = particles[i];
        Vector3f position = particle.position;
        Vector3f velocity = particle.velocity;
        if (local)
        {
            position = toWorld.MultiplyPoint3(position);
            velocity = toWorld.MultiplyVector3(velocity);
        }
        const Vector3f step = velocity * dt;
        const float length = Magnitude(step);
        IRaycast* raycast = GetRaycastInterface();
        // The negated comparison also skips a NaN length; a step of almost 0 gives no usable
        // direction.
        if (!(length >= 0.00001f) || raycast == nullptr)
        {
            ++i;
            continue;
        }
        Ray ray;
        // The animator has already moved the particle, so the ray starts where that move began and
        // reaches past its end by the radius: length 1 and size 0.4 give 1.2.
        ray.origin = position - step;
        ray.direction = step / length;
        RaycastHit hit;
        if (!raycast->Raycast(ray, layerMask, QueryTriggerInteraction(0), hit, particle.size * 0.5f + length))
        {
            ++i;
            continue;
        }
        const Vector3f scaled = velocity * bounceFactor;
        // Mirrors the scaled velocity at the surface: (1, -2, 0) with bounceFactor 0.5 and normal
        // (0, 1, 0) is first (0.5, -1, 0) and then (0.5, 1, 0).
        velocity = scaled - hit.normal * (2.0f * Dot(scaled, hit.normal));
        position = hit.point + hit.normal * (particle.size * 0.51f);

        if (sendCollisionMessage && m_Owner != nullptr)
        {
            GameObject* other = raycast->GetHitOwner(hit);
            const InstanceID otherId = other != nullptr ? other->GetInstanceID() : 0;
            auto* self = dynamic_cast<GameObject*>(FindObjectInInstanceIDMap(ownerId));
            if (self != nullptr)
            {
                MessagePayload toSelf = MessagePayload::Pointer(GameObject::kClassID, other);
                self->SendMessage(kOnParticleCollision, toSelf);
            }
            // The array and state belong to the keeper; once it is gone neither may be touched,
            // and false tells the caller so.
            if (FindObjectInInstanceIDMap(keeper) == nullptr)
                return false;
            self = dynamic_cast<GameObject*>(FindObjectInInstanceIDMap(ownerId));
            auto* target = otherId != 0 ? dynamic_cast<GameObject*>(FindObjectInInstanceIDMap(otherId)) : nullptr;
            if (target != nullptr)
            {
                MessagePayload toHit = MessagePayload::Pointer(GameObject::kClassID, self);
                target->SendMessage(kOnParticleCollision, toHit);
            }
            if (FindObjectInInstanceIDMap(keeper) == nullptr)
                return false;
        }
        // The array is the keeper's and still stands; the reference may not, so index again.
        LegacyParticle& bounced = particles[i];
        if (local)
        {
            position = toLocal.MultiplyPoint3(position);
            velocity = toLocal.MultiplyVector3(velocity);
        }
        bounced.position = position;
        bounced.velocity = velocity;
        bounced.remainingLifetime -= collisionEnergyLoss;
        // The loss is taken from the remaining life: 1.5 left and a loss of 1 survives the first
        // hit with 0.5, and a second hit removes the particle. A minKillVelocity of 0 removes none
        // by speed, as the test is strict.
        if (bounced.remainingLifetime <= 0.0f || SqrMagnitude(velocity) < killSpeedSquared)
        {
            // The index stays, because the last particle now sits here and has not been tested.
            particles[i] = particles.back();
            particles.pop_back();
            continue;
        }
        ExtendLegacyBounds(state, position);
        ++i;
    }
    return true;
}

// ---- the frame ----------------------------------------------------------------------------------

void UpdateLegacyParticles()
{
    const TimeManager* time = GetTimeManager();
    UpdateLegacyParticles(time != nullptr ? time->GetDeltaTime() : 0.0f);
}

void UpdateLegacyParticles(float dt)
{
    if (!(dt >= 0.0001f))
        return;
    if (s_WalkIndex >= 0)
        return; // a nested walk (an after-load inside a message) would disturb the running one
    for (s_WalkIndex = 0; s_WalkIndex < ptrdiff_t(s_Emitters.size()); ++s_WalkIndex)
        s_Emitters[size_t(s_WalkIndex)]->Update(dt);
    // Without this every later call would return as nested.
    s_WalkIndex = -1;
}

void InitializeLegacyParticles()
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    // Unregistering first keeps a repeated initialization from running the callback twice per
    // load.
    callbacks.levelLoaded.Unregister(&OnLegacyLevelLoaded);
    callbacks.levelLoaded.Register(&OnLegacyLevelLoaded);
}

void CleanupLegacyParticles()
{
    GetGlobalCallbacks().levelLoaded.Unregister(&OnLegacyLevelLoaded);
}
