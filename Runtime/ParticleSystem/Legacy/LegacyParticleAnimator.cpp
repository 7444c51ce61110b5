/*
 * Steps one emitter's particles: Update first deals with an empty array and self-destruction, then
 * empties the bounds, lets AnimateParticles age, recolour and move the particles while it refills
 * them, and last derives the grown size limit. SetAutodestruct arms m_Autodestruct, Update notes
 * in it that particles have existed, and ShouldAutodestruct reads it, also for the emitter before
 * a new burst.
 */
#include "Runtime/ParticleSystem/Legacy/LegacyParticleAnimator.h"

#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Math/ColorUtility.h"
#include "Runtime/Math/MathTransfers.h"
#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/ParticleSystem/MinMaxGradient.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
XorshiftRandom MakeAnimatorRandom()
{
    XorshiftRandom random;
    random.Seed(2);
    return random;
}

XorshiftRandom s_AnimatorRandom = MakeAnimatorRandom();

constexpr uint32_t kAnimatedFieldFlags = 0x800;
constexpr uint32_t kFrozenFieldFlags = 0x1;
constexpr uint32_t kAxisFieldFlags = 0x200000;

void DestroyLater(Object* object, void*)
{
    if (object != nullptr)
        DestroyObjectHighLevel(object);
}
} // namespace

ParticleAnimator::ParticleAnimator(MemoryLabel label) : Component(label)
{
    colorAnimation[0] = ColorRGBA32(255, 255, 255, 10);
    colorAnimation[1] = ColorRGBA32(255, 255, 255, 180);
    colorAnimation[2] = ColorRGBA32(255, 255, 255, 255);
    colorAnimation[3] = ColorRGBA32(255, 255, 255, 180);
    colorAnimation[4] = ColorRGBA32(255, 255, 255, 10);
}

ParticleAnimator::~ParticleAnimator() = default;

template <class TransferFunction>
void ParticleAnimator::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(doesAnimateColor, "Does Animate Color?");
    transfer.Align();
    transfer.Transfer(colorAnimation[0], "colorAnimation[0]", kAnimatedFieldFlags);
    transfer.Transfer(colorAnimation[1], "colorAnimation[1]", kAnimatedFieldFlags);
    transfer.Transfer(colorAnimation[2], "colorAnimation[2]", kAnimatedFieldFlags);
    transfer.Transfer(colorAnimation[3], "colorAnimation[3]", kAnimatedFieldFlags);
    transfer.Transfer(colorAnimation[4], "colorAnimation[4]", kAnimatedFieldFlags);
    transfer.Transfer(worldRotationAxis, "worldRotationAxis", kAxisFieldFlags);
    transfer.Transfer(localRotationAxis, "localRotationAxis", kAxisFieldFlags);
    transfer.Transfer(sizeGrow, "sizeGrow", kAnimatedFieldFlags);
    transfer.Transfer(rndForce, "rndForce", kAnimatedFieldFlags | kAxisFieldFlags);
    transfer.Transfer(force, "force", kAnimatedFieldFlags | kAxisFieldFlags);
    transfer.Transfer(damping, "damping", kAnimatedFieldFlags);
    transfer.Transfer(stopSimulation, "stopSimulation", kFrozenFieldFlags);
    bool autodestruct = m_Autodestruct != 0;
    transfer.Transfer(autodestruct, "autodestruct");
    if constexpr (TransferFunction::IsReading())
        SetAutodestruct(autodestruct);
    // Also NaN reads as 0.
    damping = damping > 0.0f ? std::min(damping, 1.0f) : 0.0f;
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(ParticleAnimator)

void ParticleAnimator::SetAutodestruct(bool on)
{
    if (!on)
        m_Autodestruct = 0;
    else if (m_Autodestruct == 0)
        m_Autodestruct = 1;
}

void ParticleAnimator::ResetRandom()
{
    s_AnimatorRandom.Seed(2);
}

XorshiftRandom& ParticleAnimator::GetRandom()
{
    return s_AnimatorRandom;
}

bool ParticleAnimator::ShouldAutodestruct(const LegacyEmitterState& state) const
{
    // State 2 needs no look at the emitter; state 1 waits until it has emitted and stopped. The
    // particles are not checked here: both callers ask only when the array is empty.
    return m_Autodestruct != 0 && IsPlayModeActive() &&
           (m_Autodestruct == 2 || (state.hasEmitted && !state.emitting));
}

void ParticleAnimator::Update(LegacyParticleArray& particles, LegacyEmitterState& state, float dt)
{
    if (particles.empty())
    {
        if (ShouldAutodestruct(state) && GetGameObjectPtr() != nullptr)
        {
            // The destruction is deferred and goes by instance id, because the emitter goes on
            // using this game object after Update returns.
            if (DelayedCallManager* delayed = GetDelayedCallManagerPtr())
                delayed->Schedule(&DestroyLater, GetGameObject().GetInstanceID(), nullptr, nullptr,
                                  DelayedCallMode::FixedStep | DelayedCallMode::Frame | DelayedCallMode::FrameStart,
                                  -100.0f, 0.0f);
        }
        return;
    }
    if (m_Autodestruct == 1)
        m_Autodestruct = 2;
    if (stopSimulation)
        return;
    const float inf = std::numeric_limits<float>::infinity();
    // An inverted box: the first point added sets both corners. If every particle ends in this
    // step, it stays inverted.
    state.boundsMin = Vector3f(inf, inf, inf);
    state.boundsMax = Vector3f(-inf, -inf, -inf);
    AnimateParticles(particles, state, dt);
    // Upper bound for a particle's size at the end of the longest life: size 2, sizeGrow 0.5 and 2
    // seconds give 2 × 1.5² = 4.5. When particles shrink, the start size is already the largest.
    state.grownMaxSize =
            sizeGrow >= 0.0f ? state.maxParticleSize * std::pow(sizeGrow + 1.0f, state.maxLifetime) : state.maxParticleSize;
}

void ParticleAnimator::AnimateParticles(LegacyParticleArray& particles, LegacyEmitterState& state, float dt)
{
    // The axis has to be in the space of the velocities, so one of the two axes is converted
    // according to worldSpace.
    Vector3f axis = worldRotationAxis;
    if (const Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObject().GetTransformPtr() : nullptr)
    {
        if (state.worldSpace)
            axis = worldRotationAxis + transform->TransformDirection(localRotationAxis);
        else
            axis = transform->InverseTransformDirection(worldRotationAxis) + localRotationAxis;
    }
    else if (!state.worldSpace)
        axis = worldRotationAxis + localRotationAxis;
    // Powers of dt make the result independent of how time is cut: damping 0.25 over 0.5 s keeps
    // half the velocity, and two such steps keep a quarter.
    const float d = std::pow(damping, dt);
    const float g = std::pow(sizeGrow + 1.0f, dt);
    // Reversed, because the key position below falls with the remaining lifetime: a new particle
    // starts near keys[4], which is colorAnimation[0].
    const ColorRGBA32 keys[5] = {colorAnimation[4], colorAnimation[3], colorAnimation[2], colorAnimation[1],
                                 colorAnimation[0]};
    const Vector3f turn = axis * dt;
    const Vector3f randomStep = rndForce * dt;
    const Vector3f forceStep = force * dt;
    size_t i = 0;
    while (i < particles.size())
    {
        LegacyParticle* p = &particles[i];
        p->remainingLifetime -= dt;
        bool ended = false;
        while (p->remainingLifetime <= 0.0f)
        {
            // The last particle fills the gap and has not been aged yet, so it is aged here and
            // tested in turn; the order of the array is not kept.
            particles[i] = particles.back();
            particles.pop_back();
            if (i >= particles.size())
            {
                ended = true;
                break;
            }
            p = &particles[i];
            p->remainingLifetime -= dt;
        }
        if (ended)
            break;
        if (doesAnimateColor)
        {
            // Start lifetime 4 with 2.5 left gives c = 2.5, so j = 2 and t = 128, about halfway
            // between keys[2] and keys[3]. The cap below 4 keeps j + 1 inside the five keys.
            float c = std::min(p->remainingLifetime * 4.0f / p->startLifetime, 3.99999f);
            c = c > 0.0f ? c : 0.0f; // a zero or NaN start lifetime reads as the last key
            const uint32_t j = uint32_t(c);
            const uint32_t t = uint32_t((c - float(j)) * 255.0f + 0.5f);
            p->color = Blend8(keys[j], keys[j + 1], t);
        }
        Vector3f v;
        const float r0 = s_AnimatorRandom.NextFloat();
        // The random part spans -randomStep.x to +randomStep.x. The draws happen even for a zero
        // rndForce, so the shared sequence does not depend on it.
        v.x = forceStep.x + d * p->velocity.x + (randomStep.x * (1.0f - r0) - randomStep.x * r0);
        const float r1 = s_AnimatorRandom.NextFloat();
        v.y = forceStep.y + d * p->velocity.y + (randomStep.y * (1.0f - r1) - randomStep.y * r1);
        const float r2 = s_AnimatorRandom.NextFloat();
        v.z = forceStep.z + d * p->velocity.z + (randomStep.z * (1.0f - r2) - randomStep.z * r2);
        v = v + Cross(turn, v);
        p->velocity = v;
        // Uses the new velocity; the collider relies on this when it steps back by velocity × dt
        // to find where the move began.
        p->position = p->position + v * dt;
        p->size *= g;
        ExtendLegacyBounds(state, p->position);
        p->rotation += p->rotationSpeed * dt;
        ++i;
    }
}
