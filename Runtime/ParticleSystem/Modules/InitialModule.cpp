/*
 * Gives new particles their starting state and applies the base step that precedes the other
 * velocity contributions. Both emission paths take the start values first and then finish the
 * particle, which draws its seed from the same generator, so the order of draws decides the
 * outcome for a given system seed. The update adds gravity to the lasting velocity and zeroes the
 * animated velocity, which other modules then add to. Settings are limited and their curves
 * rebuilt in the consistency check.
 */
#include "Runtime/ParticleSystem/Modules/InitialModule.h"

#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Modules/IPhysics.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/ParticleSystem/ParticleStore.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"

#include <algorithm>
#include <cmath>

namespace
{
// The constant a particle's seed is offset by for its rotation sign (seed - 13913692 mod 2^32).
constexpr uint32_t kRotationSignSeedOffset = 0xFF2BB1A4u;
constexpr float kShortestLifetime = 0.00001f;
// Must stay the reciprocal of kShortestLifetime, so the stored inverse does not jump at the
// threshold.
constexpr float kInverseOfShortestLifetime = 100000.0f;
} // namespace

// Share is the fraction of particles that turn the other way: at 0.25 about a quarter get -1. The
// sign comes from the particle's seed, so it costs no draw from the module's generator.
float InitialModule::RotationSign(uint32_t randomSeed, float share)
{
    XorshiftRandom random;
    random.Seed(randomSeed + kRotationSignSeedOffset);
    return random.NextFloat() > share ? 1.0f : -1.0f;
}

void InitialModule::FinishParticle(const ParticleSystemPlayState& playState, ParticleStore& store, size_t i, float nt,
                                   uint32_t rotationDraw, const Vector3f& position, const Vector3f& velocity,
                                   bool axesWithoutFlag)
{
    // The fifth draw for a particle, after the four of DrawStart; moving it would change the
    // particles that follow.
    const uint32_t seed = generator.Next();
    store.randomSeed[i] = seed;
    const float sign = RotationSign(seed, randomizeRotationDirection);
    // One value blends all the rotation axes, so they move together between their minimum and
    // maximum.
    const float r4 = XorshiftRandom::ToFloat(rotationDraw);
    store.position[i] = position;
    store.velocity[i] = velocity;
    store.animatedVelocity[i] = Vector3f(0, 0, 0);
    store.rotation[2][i] = sign * startRotation.Evaluate(nt, r4);
    if (store.uses3DRotation)
    {
        // Procedural emission passes true and so fills X and Y whenever the store has them; Start
        // leaves them at 0 unless rotation3D is set.
        const bool axes = rotation3D || axesWithoutFlag;
        store.rotation[0][i] = axes ? sign * startRotationX.Evaluate(nt, r4) : 0.0f;
        store.rotation[1][i] = axes ? sign * startRotationY.Evaluate(nt, r4) : 0.0f;
    }
    if (store.usesRotationalSpeed)
    {
        store.angularVelocity[2][i] = 0.0f;
        if (store.uses3DRotation)
            store.angularVelocity[0][i] = store.angularVelocity[1][i] = 0.0f;
    }
    if (store.usesInitialVelocity)
        store.initialVelocity[i] = playState.emitterVelocity;
    if (store.usesAxisOfRotation)
        store.axisOfRotation[i] = Vector3f(0, 0, 1);
    for (int32_t a = 0; a < store.emitAccumulatorCount; ++a)
        store.emitAccumulator[a][i] = 0.0f;
}

void InitialModule::Start(const ParticleSystemMainParameters& main, const ParticleSystemPlayState& playState,
                          ParticleStore& store, const Matrix4x4f& emission, size_t first, float time)
{
    // Start curves are read at the emitter's position in its duration, not at the particle's age:
    // 2.5 seconds of 5 gives 0.5. The duration must not be zero.
    const float nt = time / main.lengthInSec;
    const Vector3f position = emission.GetPosition();
    Vector3f direction = emission.MultiplyVector3(Vector3f(0, 0, 1));
    const float length = Magnitude(direction);
    // Removes the matrix's scale from the direction; a collapsed axis gives zero velocity instead
    // of a division by nearly zero. startSpeed is not applied here.
    direction = length > 0.00001f ? direction / length : Vector3f(0, 0, 0);
    const size_t end = store.GetParticleCount();
    for (size_t i = first; i < end; ++i)
    {
        const StartDraws draws = DrawStart(nt);
        FinishParticle(playState, store, i, nt, draws.rotationDraw, position, direction, false);
        store.agePercent[i] = 0.0f;
        // A lifetime of (nearly) nothing ends in the first step that is longer than it.
        store.invStartLifetime[i] =
            draws.lifetime > kShortestLifetime ? 1.0f / draws.lifetime : kInverseOfShortestLifetime;
        store.size[i] = draws.size;
        store.color[i] = draws.color;
    }
}

InitialModule::StartDraws InitialModule::DrawStart(float nt)
{
    // The four values are taken in a fixed order even when a setting is constant, so editing one
    // setting does not shift the others' randomness.
    const uint32_t r1 = generator.Next();
    const uint32_t r2 = generator.Next();
    const uint32_t r3 = generator.Next();
    const uint32_t r4 = generator.Next();
    StartDraws draws;
    // Bits 15 to 22 of the draw give a colour blend from 0 to 255.
    draws.color = startColor.Evaluate(nt, (r1 >> 15) & 0xFFu);
    draws.size = startSize.Evaluate(nt, XorshiftRandom::ToFloat(r2));
    // The negated comparison also turns NaN into 0.
    if (!(draws.size > 0.0f))
        draws.size = 0.0f;
    draws.lifetime = startLifetime.Evaluate(nt, XorshiftRandom::ToFloat(r3));
    // Kept as raw bits because the rotation's sign needs the seed, which is drawn later.
    draws.rotationDraw = r4;
    return draws;
}

void InitialModule::StartProcedural(const ParticleSystemMainParameters& main, const ParticleSystemPlayState& playState,
                                    ParticleStore& store, const ProceduralEmissionBatch& batch)
{
    Matrix4x4f emission;
    // In a local simulation the emitter is the origin, so particles start there along the local z
    // axis.
    if (main.moveWithTransform)
        emission.SetIdentity();
    else
        emission = playState.localToWorld;
    const Vector3f position = emission.GetPosition();
    const Vector3f velocity = emission.GetAxisZ();
    const size_t n = size_t(std::max(batch.count, 0));
    // Rounds the capacity up to a multiple of 64 once, before the loop: 100 particles plus 30
    // gives 192.
    store.Reserve((store.GetParticleCount() + n + 63) / 64 * 64);
    const float nt = batch.time / main.lengthInSec;
    for (size_t i = 0; i < n; ++i)
    {
        const StartDraws draws = DrawStart(nt);
        const float lifetime = std::max(draws.lifetime, 0.0f);
        // The first spacedCount particles get staggered ages: with age 0.1, offset 0.5 and spacing
        // 0.02, index 2 starts at 0.15. The rest share the batch's age.
        const float age = i < batch.spacedCount ? batch.age + (float(i) + batch.indexOffset) * batch.spacing : batch.age;
        const float remaining = lifetime - age;
        if (!(remaining > 0.0f))
            continue; // its life is over already; the seed is not drawn
        const size_t j = store.GetParticleCount();
        // If the store cannot grow, emission stops and the particles already added remain.
        if (!store.Resize(j + 1))
            return;
        FinishParticle(playState, store, j, nt, draws.rotationDraw, position, velocity, true);
        // A lifetime of 2 with 1.5 left gives 25 percent.
        store.agePercent[j] = (1.0f - remaining / lifetime) * 100.0f;
        store.invStartLifetime[j] = 1.0f / lifetime;
        store.size[j] = draws.size;
        store.color[j] = draws.color;
    }
}

Vector3f InitialModule::GetGravity(const ParticleSystemMainParameters& main, const ParticleSystemPlayState& playState) const
{
    // Returning here also avoids the physics lookup and its warning for systems without gravity.
    if (gravityModifier == 0.0f)
        return Vector3f(0, 0, 0);
    Vector3f gravity(0.0f, -9.81f, 0.0f);
    if (IPhysics* physics = GetPhysicsModule())
        gravity = physics->GetGravity();
    else
    {
        // Once per process, whatever the number of systems; a plain flag, as a second warning
        // from a racing job is harmless.
        static bool warned = false;
        if (!warned)
        {
            warned = true;
            LogMessage("The ParticleSystem uses a gravityModifier, but the Physics Module is stripped, so using a "
                       "default value for gravity. Disable stripping in Player Settings to fix this.",
                       0, __FILE__, __LINE__, 512, 0, 0, 0);
        }
    }
    gravity = gravity * gravityModifier;
    // Local simulation space sees gravity turned into the emitter's frame.
    if (main.moveWithTransform)
        gravity = playState.worldToLocal.MultiplyVector3(gravity);
    return gravity;
}

void InitialModule::Update(const ParticleSystemMainParameters& main, const ParticleSystemPlayState& playState,
                           ParticleStore& store, size_t from, size_t to, bool clearAngularVelocity, float dt) const
{
    const Vector3f g = GetGravity(main, playState) * dt;
    // Skips velocity changes shorter than about 0.0001. Gravity of 9.81 over 0.02 seconds gives
    // 0.196 and passes.
    if (g.x * g.x + g.y * g.y + g.z * g.z > 9.999999e-9f && from < to)
        for (size_t i = from; i < to; ++i)
            store.velocity[i] = store.velocity[i] + g;
    Vector3f* animated = store.animatedVelocity.data();
    // Animated velocity is rebuilt on each step, so last step's sum must go before other modules
    // add to it.
    std::fill(animated + from, animated + to, Vector3f(0, 0, 0));
    if (store.usesRotationalSpeed && clearAngularVelocity)
    {
        // Without 3D rotation only the z axis is in use.
        const int firstAxis = store.uses3DRotation ? 0 : 2;
        for (int axis = firstAxis; axis < 3; ++axis)
            for (size_t i = from; i < to; ++i)
                store.angularVelocity[axis][i] = 0.0f;
    }
}

void InitialModule::InitializeAfterLoad(ParticleSystem&, const ParticleSystemMainParameters& main)
{
    ResetSeed(main);
}

void InitialModule::ResetSeed(const ParticleSystemMainParameters& main)
{
    // A seed of 0 means none was chosen and takes the next generated one; other values make the
    // sequence repeatable.
    generator.Seed(main.randomSeed != 0 ? main.randomSeed : GetNextRandomSeed());
}

void InitialModule::CheckConsistency()
{
    // NaN fails the comparisons and becomes the low end, as with the values below it.
    startLifetime.scalar = startLifetime.scalar >= 0.05f ? std::min(startLifetime.scalar, 100000.0f) : 0.05f;
    // Built after the limits are applied, so the build works on the corrected scalar.
    startLifetime.BuildOptimized();
    if (!(startSize.scalar >= 0.0f))
        startSize.scalar = 0.0f;
    startSize.BuildOptimized();
    startSpeed.BuildOptimized();
    startRotationX.BuildOptimized();
    startRotationY.BuildOptimized();
    startRotation.BuildOptimized();
    maxNumParticles = std::max(maxNumParticles, 0);
    // Keeps the share within 0 to 1 for RotationSign, with NaN becoming 0.
    randomizeRotationDirection = randomizeRotationDirection >= 0.0f ? std::min(randomizeRotationDirection, 1.0f) : 0.0f;
}
