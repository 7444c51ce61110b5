/*
 * Turns per-axis force curves and a table of wind sources into changes of particle velocity. The
 * force step evaluates the curves at a particle's normalised age and multiplies by the time step,
 * while newly emitted particles get the integrals of the same curves, so their position and
 * velocity match the age they start at. Seeded blend values are recomputed from the particle's
 * seed in both places, so nothing has to be stored for them. Wind runs in three ordered steps: a
 * table of sources is filled into the play state, the update reads only that table, and the table
 * is then freed.
 */
#include "Runtime/ParticleSystem/Modules/ForceModules.h"

#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/Camera/Renderers/WindZone.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/ParticleSystem/ParticleStore.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>

namespace
{
float Lerp(float a, float b, float t)
{
    return a + (b - a) * t;
}

// The three blend values of a particle for a module: the first outputs of a generator seeded
// with the particle's seed plus the module's offset.
void ParticleRandoms(uint32_t seed, uint32_t offset, float r[3])
{
    // A fresh generator per call gives a particle the same three values on each step, so its blend
    // does not flicker as it ages. The outputs go to x, y and z in that order.
    XorshiftRandom random;
    // The unsigned sum may wrap past 2^32, which is well defined and still gives a repeatable
    // seed.
    random.Seed(seed + offset);
    r[0] = random.NextFloat();
    r[1] = random.NextFloat();
    r[2] = random.NextFloat();
}

// True for the two forms that need a random value to choose between a minimum and a maximum.
bool IsRandomBlend(const MinMaxCurve& curve)
{
    return curve.minMaxState == kMinMaxStateTwoCurves || curve.minMaxState == kMinMaxStateTwoScalars;
}

// The force's rotation into the simulation space, when the module's axes are the other space's.
bool GetSpaceConversion(bool moduleInWorldSpace, const ParticleSystemMainParameters& main,
                        const ParticleSystemPlayState& playState, const Matrix4x4f*& matrix)
{
    const bool simulationInWorld = !main.moveWithTransform;
    if (moduleInWorldSpace == simulationInWorld)
        return false;
    // The matrix is written only when the result is true. World axes in a local simulation take
    // worldToLocal, local axes in a world simulation take localToWorld. It points into the play
    // state, so it must not outlive it.
    matrix = moduleInWorldSpace ? &playState.worldToLocal : &playState.localToWorld;
    return true;
}
} // namespace

// ---- force over lifetime ----------------------------------------------------------------------

void ForceModule::Update(const ParticleSystemMainParameters& main, const ParticleSystemPlayState& playState,
                         ParticleStore& store, size_t first, size_t end, float dt)
{
    if (first >= end)
        return;
    const Matrix4x4f* conversion = nullptr;
    const bool convert = GetSpaceConversion(inWorldSpace, main, playState, conversion);
    // Turns the force as a direction, without translation, and then adds force times dt. A force
    // of 10 over a step of 0.02 adds 0.2 to the velocity.
    auto apply = [&](size_t i, Vector3f force) {
        if (convert)
            force = conversion->MultiplyVector3(force);
        store.velocity[i] = store.velocity[i] + force * dt;
    };
    const MinMaxCurve* axes[3] = {&x, &y, &z};
    const float* age = store.agePercent.data();

    // This mode draws from the module's own generator, which makes the result depend on the order
    // of particles and updates. Three values are taken per particle even if no axis is random, so
    // changing a curve's form does not shift the sequence.
    if (randomizePerFrame)
    {
        for (size_t i = first; i < end; ++i)
        {
            const float t = age[i] * 0.01f;
            // Drawn into locals first because C++ leaves the evaluation order of function
            // arguments open; drawing inside the call could swap the axes' values between
            // compilers.
            const float r1 = generator.NextFloat();
            const float r2 = generator.NextFloat();
            const float r3 = generator.NextFloat();
            apply(i, Vector3f(x.Evaluate(t, r1), y.Evaluate(t, r2), z.Evaluate(t, r3)));
        }
        return;
    }

    // The three tests look at all axes together, since one evaluation path is chosen for the whole
    // range rather than per axis.
    const bool allConstant = std::all_of(axes, axes + 3, [](const MinMaxCurve* c) { return c->minMaxState == kMinMaxStateScalar; });
    const bool allOptimized = std::all_of(axes, axes + 3, [](const MinMaxCurve* c) { return c->isOptimized; });
    const bool allRandom = std::all_of(axes, axes + 3, [](const MinMaxCurve* c) { return IsRandomBlend(*c); });
    // With three constants neither age nor seed matters, so one vector serves the whole range.
    if (allConstant)
    {
        const Vector3f force(x.scalar, y.scalar, z.scalar);
        for (size_t i = first; i < end; ++i)
            apply(i, force);
        return;
    }
    const uint32_t* seeds = store.randomSeed.data();
    if (allOptimized && allRandom)
    {
        for (size_t i = first; i < end; ++i)
        {
            const float t = age[i] * 0.01f;
            float r[3];
            ParticleRandoms(seeds[i], kRandomOffset, r);
            Vector3f force;
            // Indexes the components starting at x, which relies on x, y and z lying next to each
            // other in that order. With a minimum of 2, a maximum of 6 and a blend value of 0.25
            // the axis gets 3.
            for (int a = 0; a < 3; ++a)
                (&force.x)[a] = Lerp(axes[a]->minPoly.Evaluate(t), axes[a]->maxPoly.Evaluate(t), r[a]);
            apply(i, force);
        }
        return;
    }
    if (allOptimized)
    {
        // Mixed forms: every axis takes its max form alone, a random blend included. Content made
        // for this behaviour relies on it, so it stays.
        for (size_t i = first; i < end; ++i)
        {
            const float t = age[i] * 0.01f;
            apply(i, Vector3f(x.maxPoly.Evaluate(t), y.maxPoly.Evaluate(t), z.maxPoly.Evaluate(t)));
        }
        return;
    }
    // General curves. A constant or a blend of two constants here takes the max curve times the
    // multiplier, not its constant: kept as it has always behaved, which content may rely on.
    for (size_t i = first; i < end; ++i)
    {
        const float t = age[i] * 0.01f;
        float r[3];
        ParticleRandoms(seeds[i], kRandomOffset, r);
        Vector3f force;
        for (int a = 0; a < 3; ++a)
        {
            const MinMaxCurve& c = *axes[a];
            // The curves are stored unscaled and the scalar is their multiplier. For two curves
            // reading 0.2 and 0.6 with a scalar of 5, the ends are 1 and 3, and a blend value of
            // 0.5 gives 2.
            const float value = c.maxCurve.EvaluateWithoutCache(t) * c.scalar;
            (&force.x)[a] = c.minMaxState == kMinMaxStateTwoCurves
                                ? Lerp(c.minCurve.EvaluateWithoutCache(t) * c.scalar, value, r[a])
                                : value;
        }
        apply(i, force);
    }
}

// With lifetime L and age fraction t, the velocity gained is L times the first integral up to t,
// and the displacement is L squared times the second. A constant force of 10 with L = 2 and t =
// 0.5 has integrals 5 and 1.25, giving a velocity of 10 and a displacement of 5, as one second at
// 10 should.
void ForceModule::ApplyToNewParticles(const ParticleSystemMainParameters& main, const ParticleSystemPlayState& playState,
                                      ParticleStore& store) const
{
    const MinMaxCurve* axes[3] = {&x, &y, &z};
    const bool allOptimized = std::all_of(axes, axes + 3, [](const MinMaxCurve* c) { return c->isOptimized; });
    // Per axis, min [0] and max [1] forms of the first and of the second integral.
    PolynomialCurve polyV[3][2], polyP[3][2];
    PiecewisePolynomialCurve pieceV[3][2], pieceP[3][2];
    for (int a = 0; a < 3; ++a)
    {
        // One axis without an optimized form sends all three through the piecewise form, so the
        // particle loop needs just one choice. The integrals are prepared once here, before that
        // loop.
        if (allOptimized)
        {
            polyV[a][0] = axes[a]->minPoly;
            polyV[a][1] = axes[a]->maxPoly;
            for (int k = 0; k < 2; ++k)
            {
                // The copy must come before Integrate, which changes the curve in place; otherwise
                // the second integral would start from an already integrated curve.
                polyP[a][k] = polyV[a][k];
                polyV[a][k].Integrate();
                polyP[a][k].DoubleIntegrate();
            }
        }
        else
        {
            // The maximum is the first argument and the minimum the second, the reverse of the
            // array's index order.
            axes[a]->BuildPiecewise(pieceV[a][1], pieceV[a][0]);
            for (int k = 0; k < 2; ++k)
            {
                pieceP[a][k] = pieceV[a][k];
                pieceV[a][k].Integrate();
                pieceP[a][k].DoubleIntegrate();
            }
        }
    }
    const Matrix4x4f* conversion = nullptr;
    const bool convert = GetSpaceConversion(inWorldSpace, main, playState, conversion);
    // Covers the whole store and adds to what is there, so a second call on the same particles
    // would apply their past force twice.
    const size_t count = store.GetParticleCount();
    for (size_t i = 0; i < count; ++i)
    {
        // The store keeps the inverse of the lifetime, which must not be zero here.
        const float lifetime = 1.0f / store.invStartLifetime[i];
        const float t = store.agePercent[i] * 0.01f;
        float r[3];
        // Uses the same offset as the stepped update, so the blend values a particle catches up
        // with are the ones it gets later. randomizePerFrame is not consulted here.
        ParticleRandoms(store.randomSeed[i], kRandomOffset, r);
        Vector3f dv, dp;
        for (int a = 0; a < 3; ++a)
        {
            float v0, v1, p0, p1;
            if (allOptimized)
            {
                v0 = polyV[a][0].EvaluateIntegral(t);
                v1 = polyV[a][1].EvaluateIntegral(t);
                p0 = polyP[a][0].EvaluateDoubleIntegral(t);
                p1 = polyP[a][1].EvaluateDoubleIntegral(t);
            }
            else
            {
                v0 = pieceV[a][0].EvaluateIntegral(t);
                v1 = pieceV[a][1].EvaluateIntegral(t);
                p0 = pieceP[a][0].EvaluateDoubleIntegral(t);
                p1 = pieceP[a][1].EvaluateDoubleIntegral(t);
            }
            (&dv.x)[a] = lifetime * Lerp(v0, v1, r[a]);
            (&dp.x)[a] = lifetime * lifetime * Lerp(p0, p1, r[a]);
        }
        // Converting the finished integrals is enough: the conversion is linear and the same for
        // the whole life, so it gives what integrating a converted force would.
        if (convert)
        {
            dv = conversion->MultiplyVector3(dv);
            dp = conversion->MultiplyVector3(dp);
        }
        // Only the force's part of the movement is added; travel from the starting velocity is not
        // included.
        store.position[i] = store.position[i] + dp;
        store.velocity[i] = store.velocity[i] + dv;
    }
}

void ForceModule::GetBounds(Vector3f& outMin, Vector3f& outMax, const Matrix4x4f& matrix, float maxLifetime) const
{
    // Displacement grows with the square of the lifetime, as in ApplyToNewParticles. A double
    // integral range of -1 to 3 with a lifetime of 2 becomes -4 to 12.
    const float squared = maxLifetime * maxLifetime;
    const std::pair<float, float> rx = x.GetDoubleIntegralRange();
    const std::pair<float, float> ry = y.GetDoubleIntegralRange();
    const std::pair<float, float> rz = z.GetDoubleIntegralRange();
    outMin = Vector3f(rx.first, ry.first, rz.first) * squared;
    outMax = Vector3f(rx.second, ry.second, rz.second) * squared;
    // With local axes the box is returned in those axes and the matrix is not used.
    if (!inWorldSpace)
        return;
    const AABB box((outMin + outMax) * 0.5f, (outMax - outMin) * 0.5f);
    Vector3f corners[8];
    box.Corners(corners);
    // Starts from a real corner; starting from zero would stretch the box to the origin even when
    // it lies elsewhere.
    outMin = outMax = matrix.MultiplyVector3(corners[0]);
    for (const Vector3f& corner : corners)
    {
        // After a rotation a different corner may be the extreme on an axis, so turning only the
        // minimum and maximum would not enclose the box.
        const Vector3f p = matrix.MultiplyVector3(corner);
        outMin = Vector3f(std::min(outMin.x, p.x), std::min(outMin.y, p.y), std::min(outMin.z, p.z));
        outMax = Vector3f(std::max(outMax.x, p.x), std::max(outMax.y, p.y), std::max(outMax.z, p.z));
    }
}

// ---- wind -------------------------------------------------------------------------------------

float ExternalForcesModule::GetPulsedStrength(float windMain, float pulseMagnitude, float pulseFrequency, float s)
{
    // One full turn of the fastest wave takes 2 / pulseFrequency seconds.
    const float a = s * 3.1415927f * pulseFrequency;
    // The three cosines sum to between -3 and 3, so the strength stays within about windMain times
    // 1 - pulseMagnitude and 1 + pulseMagnitude. At s = 0 a main strength of 2 with magnitude 0.5
    // gives about 3. The unequal rates make the pattern repeat only after 40 turns of the fastest
    // wave.
    return windMain * (1.0f + pulseMagnitude * (std::cos(a) + std::cos(0.375f * a) + std::cos(0.05f * a)) * 0.333f);
}

void ExternalForcesModule::AllocateWindTable(const ParticleSystemMainParameters&, ParticleSystemPlayState& playState,
                                             double sceneTime)
{
    // Releases a table left from an earlier call and leaves the pointer null and the count 0,
    // which the early returns below rely on.
    FreeWindTable(playState);
    const std::vector<WindZone*>& sources = GetWindSources();
    if (sources.empty())
        return;
    // Sized for the full list; skipped sources leave unused room at the end.
    auto* table = static_cast<WindSourceRecord*>(MallocAlignedWithLabel(
        sources.size() * sizeof(WindSourceRecord), 16, kMemTempAlloc, kAllocateOptionReturnNullOnFailure, __FILE__, __LINE__));
    if (table == nullptr)
        return; // memory refused: no wind this update
    const float s = float(sceneTime);
    int32_t count = 0;
    for (const WindZone* zone : sources)
    {
        const GameObject* gameObject = zone->GetGameObjectPtr();
        const Transform* transform = gameObject != nullptr ? gameObject->GetTransformPtr() : nullptr;
        if (transform == nullptr)
            continue; // a source without a transform has no place in the world
        // The index advances only for accepted sources, so the records stay packed and the count
        // matches them.
        WindSourceRecord& record = table[count++];
        record.position = transform->GetPosition();
        Matrix4x4f world;
        transform->GetCachedWorldMatrix(world);
        // Taken from the matrix's third column without normalising, so a z scale of 2 doubles a
        // directional source's push.
        record.forward = Vector3f(world.Get(0, 2), world.Get(1, 2), world.Get(2, 2));
        record.mode = zone->mode;
        record.radius = zone->radius;
        record.strength = GetPulsedStrength(zone->windMain, zone->windPulseMagnitude, zone->windPulseFrequency, s);
    }
    // Set only once the records are filled. If all sources were skipped the count is 0, but the
    // table is still held and must be freed.
    playState.windSources = table;
    playState.windSourceCount = count;
}

void ExternalForcesModule::AllocateWindTable(const ParticleSystemMainParameters& main, ParticleSystemPlayState& playState)
{
    const TimeManager* time = GetTimeManager();
    AllocateWindTable(main, playState, time != nullptr ? time->GetTimeSinceLevelLoad() : 0.0);
}

void ExternalForcesModule::FreeWindTable(ParticleSystemPlayState& playState)
{
    // The label must match the one used for the allocation. The cast is needed because the play
    // state holds the table as constant data.
    if (playState.windSources != nullptr)
        FreeWithLabel(const_cast<void*>(playState.windSources), kMemTempAlloc);
    // Clearing both makes a repeated call harmless and makes a later Update return early.
    playState.windSources = nullptr;
    playState.windSourceCount = 0;
}

void ExternalForcesModule::Update(const ParticleSystemMainParameters& main, const ParticleSystemPlayState& playState,
                                  ParticleStore& store, size_t first, size_t end, float dt) const
{
    if (first >= end || playState.windSources == nullptr)
        return;
    // Centre and half size of the particle bounds, which must be in the simulation space because
    // the source position is compared with them there.
    const AABB bounds((playState.boundsMin + playState.boundsMax) * 0.5f, (playState.boundsMax - playState.boundsMin) * 0.5f);
    const bool local = main.moveWithTransform;
    const Matrix4x4f& w = playState.worldToLocal;
    const auto* table = static_cast<const WindSourceRecord*>(playState.windSources);
    Vector3f* velocity = store.velocity.data();
    const Vector3f* position = store.position.data();
    for (int32_t k = 0; k < playState.windSourceCount; ++k)
    {
        const WindSourceRecord& record = table[k];
        const float s = record.strength * multiplier;
        if (record.mode == WindZone::kDirectional)
        {
            // A directional wind ignores position, so the velocity change is worked out once for
            // the range. The vector product leaves out translation.
            const Vector3f d = (local ? w.MultiplyVector3(record.forward) : record.forward) * (s * dt);
            for (size_t i = first; i < end; ++i)
                velocity[i] = velocity[i] + d;
        }
        else if (record.mode == WindZone::kSpherical)
        {
            // A position needs the translation too, hence the point product here.
            const Vector3f c = local ? w.MultiplyPoint3(record.position) : record.position;
            // Strict: a sphere of radius 0 never meets the box.
            if (!(bounds.SquaredDistanceTo(c) < record.radius * record.radius))
                continue;
            for (size_t i = first; i < end; ++i)
            {
                // Points from the particle to the source, so a positive strength pulls inwards and
                // a negative one pushes away.
                const Vector3f offset = c - position[i];
                const float l = Magnitude(offset);
                // A particle at the centre has no direction to take, and the threshold avoids
                // dividing by a length near zero.
                const Vector3f dir = l > 0.00001f ? offset / l : Vector3f(0, 0, 0);
                // The box test can pass while single particles lie outside the sphere; the clamp
                // to 1 gives them a factor of 0.
                const float q = std::min(std::max(l / record.radius, 0.0f), 1.0f);
                // Falls from 1 at the centre to 0 at the radius; halfway out, q is 0.5 and the
                // factor 0.75.
                const float f = 1.0f - q * q;
                velocity[i] = velocity[i] + dir * (s * f * dt);
            }
        }
    }
}
