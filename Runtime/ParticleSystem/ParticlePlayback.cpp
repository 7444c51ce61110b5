// Playback: play, stop, clear and simulate, prewarm and the start delay, culling while invisible
// with its catch-up, and the analytic mode that rebuilds particles from recorded emissions.
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int32_t kRenderModeStretched = 1;

// Falls back to 0.0 without a time manager. Zero also has a second meaning here: ClearParticles
// writes it to cullTime, and Simulate reads a cullTime of exactly 0.0 as "no cull recorded".
double CurrentTime()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetCurTime() : 0.0;
}

float FixedDeltaTime()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetFixedDeltaTime() : 0.02f;
}
} // namespace

// ---- play, stop, clear ------------------------------------------------------------------------

void ParticleSystem::Play(bool allowPrewarm)
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
        return;
    SyncJobs(false);
    ParticleSystemPlayState& state = *playState;
    if (state.isSubEmitter)
    {
        // Its particles come from its parents; it never emits by itself.
        if (!state.playing)
        {
            state.playing = true;
            state.stopped = true;
            AddToUpdateList();
        }
        return;
    }
    state.stopEmitting = false;
    state.playing = true;
    state.firstUpdatePending = true;
    if (state.stopped)
    {
        if (!mainParameters->prewarm)
            state.startDelayRemaining = EvaluateStartDelay();
        else if (allowPrewarm)
            Prewarm();
        // Only a simulation clears the stopped flag (pausing): playing a playing system again
        // starts its cycle from the beginning and keeps its particles.
        state.playing = true;
        // These resets come after Prewarm on purpose. The simulation leaves its own cycle time,
        // loop count and emission carry behind, and the visible cycle has to begin at zero with
        // the prewarmed particles still in the store.
        state.time = 0.0f;
        state.loopCount = 0;
        state.proceduralBlocked = false;
        // The module check is made here, at the start of a cycle, and stored; IsProcedural reads
        // the stored answer and does not inspect the modules again.
        state.proceduralCapable = CanRunProcedurally();
        state.accumulatedTime = 0.0f;
        state.emissionSpacing = EmissionAccumulator();
    }
    // A culled system that can be rebuilt analytically stays out of the update list even while
    // playing. Since no update will then place it, the matrices and renderer bounds are worked out
    // once here, with worldToLocal inverted only after localToWorld is fresh.
    if (state.culled && IsProcedural())
    {
        ParticleRendererInfo renderer;
        if (QueryRenderer(renderer))
        {
            if (const Transform* transform = gameObject->GetTransformPtr())
                ComputeEmitterMatrices(*transform, state.localToWorld, state.shapeScale, state.emitterScale);
            Matrix4x4f::Invert(state.localToWorld, state.worldToLocal);
            SetRendererBounds();
        }
        Cull();
    }
    else
        AddToUpdateList();
}

// Empties both particle stores and the recorded batches, because a batch left behind would bring
// its particles back at the next analytic rebuild. The system leaves the update list only if
// emission has ended; while it still emits, it stays listed and goes on from an empty store.
void ParticleSystem::ClearParticles(bool updateNow, bool keepPlayingFlag)
{
    SyncJobs(false);
    ParticleSystemPlayState& state = *playState;
    store->Resize(0);
    stagingStore.Resize(0);
    state.proceduralBatches.clear();
    state.cullTime = 0.0;
    state.stopTime = 0.0;
    if (state.stopEmitting)
    {
        if (!keepPlayingFlag)
            state.playing = false;
        RemoveFromUpdateList();
    }
    // Pushes the empty result through bounds and FinishUpdate at once, for callers that cannot
    // wait for the next regular update.
    if (updateNow)
    {
        updateHasRenderer = QueryRenderer(updateRenderer);
        UpdateBounds(*store, state);
        FinishUpdate();
    }
}

void ParticleSystem::StopAndClear(bool updateNow, bool keepPlayingFlag)
{
    ParticleSystemPlayState& state = *playState;
    state.stopped = true;
    // Must be set before ClearParticles runs, which tests it to decide whether to drop the playing
    // flag and leave the update list.
    state.stopEmitting = true;
    state.stopTime = CurrentTime();
    ClearParticles(updateNow, keepPlayingFlag);
}

void ParticleSystem::DeactivateComponent(uint32_t deactivationMode)
{
    Super::DeactivateComponent(deactivationMode);
    SyncJobs(true);
    StopAndClear(false, false);
    RemoveFromUpdateList();
}

// ---- simulate and prewarm ---------------------------------------------------------------------

void ParticleSystem::Simulate(float t, bool restart)
{
    SyncJobs(false);
    ParticleSystemPlayState& state = *playState;
    if (restart)
    {
        const ParticleSystemMainParameters& main = *mainParameters;
        initialModule->ResetSeed(main);
        emissionModule.ResetSeed(main);
        shapeModule.ResetSeed(main);
        collisionModule->Reseed(main);
        StopAndClear(true, true);
        Play(false);
        // The first update's set-up runs here, so that the delay spent below is not drawn again
        // by the update that simulates the rest.
        if (state.firstUpdatePending)
        {
            state.previousPosition = state.localToWorld.GetPosition();
            if (state.cullTime == 0.0)
                state.startDelayRemaining = EvaluateStartDelay();
            state.firstUpdatePending = false;
        }
        // Any delay left is paid out of t before the start point is computed, so t from here on
        // means time since emission began.
        if (state.time == 0.0f)
            ConsumeStartDelay(state.startDelayRemaining, t);
        float s = 0.0f;
        if (ComputeSimulationStart(t, s))
        {
            SimulateOnce(true, IsProcedural(), 0, s);
            state.playing = false;
            state.stopped = false;
            RemoveFromUpdateList();
        }
        else
            StopAndClear(true, true);
    }
    else
    {
        // Raised only for the duration of the step and lowered again below, which gives the paused
        // state.
        state.playing = true;
        SimulateOnce(true, false, 0, t);
        state.playing = false;
        state.stopped = false;
        RemoveFromUpdateList();
    }
    if (restart && collisionModule->enabled && collisionModule->collisionMessages)
        SendCollisionMessages();
}

void ParticleSystem::SimulateOnce(bool fixedStep, bool procedural, int32_t budget, float t)
{
    // On the main thread: sub-emissions are applied at once.
    playState->deferSubEmissions = false;
    PrepareForUpdate(fixedStep, t);
    Update(*store, fixedStep, procedural, budget, t);
    FinishUpdate();
}

void ParticleSystem::Prewarm()
{
    if (mainParameters->prewarm && mainParameters->looping)
        Simulate(0.0f, true);
}

// Spends time on the delay and changes both arguments. With delay 2 and time 5, delay becomes 0
// and time 3; with delay 2 and time 0.5, delay becomes 1.5 and time 0.
void ParticleSystem::ConsumeStartDelay(float& delay, float& time)
{
    if (!(delay > 0.0f))
        return;
    delay -= time;
    time = delay > 0.0f ? 0.0f : -delay;
    delay = std::max(delay, 0.0f);
}

// Picks the latest start whose particles can still be alive at t, writes the cycle position to
// state.time and returns the span to simulate in simulationTime. False means there is nothing to
// simulate, and Simulate then clears the system.
bool ParticleSystem::ComputeSimulationStart(float t, float& simulationTime)
{
    const ParticleSystemMainParameters& main = *mainParameters;
    ParticleSystemPlayState& state = *playState;
    const float fdt = FixedDeltaTime();
    const float lifetime0 = initialModule->startLifetime.GetValueRange().second;
    const float d = main.lengthInSec;
    if (!main.looping && lifetime0 + d < t)
        return false; // nothing would be alive at t
    float lifetime = lifetime0;
    if (subModule->enabled)
        lifetime = std::max(lifetime0, GetMaxSubEmitterLifetime(lifetime0));
    // The part of t that is no whole number of fixed steps goes into the simulated span. With t
    // 10.01, a step of 0.02 and lifetime 3, r is 0.01, start is 7 and the span 3.01, which ends at
    // t again.
    const float r = fdt > 0.0f ? std::fmod(t, fdt) : 0.0f;
    float start = t - lifetime - r;
    simulationTime = r + lifetime;
    // Without prewarm nothing exists before time zero. For t 1 and lifetime 3, start rises from -2
    // to 0 and the span shrinks from 3 to 1.
    if (!main.prewarm)
    {
        start = std::max(start, 0.0f);
        simulationTime = std::min(simulationTime, t);
    }
    const float sign = start < 0.0f ? -1.0f : 1.0f;
    const float a = std::fabs(start);
    // Shifts a negative start forward by whole cycles. A prewarm to t 0 with lifetime 3 and
    // duration 5 gives start -3, which becomes 2; simulating 3 seconds from there ends on the
    // cycle boundary.
    if (start < 0.0f)
        start += d * std::ceil(-start / d);
    // Catches a start that rounding left slightly below zero.
    while (start < 0.0f)
        start += d;
    const float end = a + start;
    state.time = std::fmod(start, d);
    // At large magnitudes a float cannot take in one fixed step: near 1048576 neighbouring values
    // are 0.125 apart, so adding 0.02 changes nothing. The loop below would then never advance. A
    // fixed step of zero is turned away by the same test.
    if (!(fdt + end > end) || !(fdt + start > start))
    {
        LogMessage("Precision issue while prewarming particle system - 'Duration' or 'Start Lifetime' is likely a too large value.",
                   0, __FILE__, __LINE__, kLogError, GetInstanceID(), 0, 0);
        return false;
    }
    // Steps the emission count without creating particles. Only the fractional carry is kept, so
    // that spacing continues from it; rateCount is thrown away.
    EmissionAccumulator spacing;
    int32_t rateCount = 0;
    for (float g = start; g + 0.0001f < end; g += fdt)
        CalculateEmissionCount(spacing, rateCount, Vector3f(0, 0, 0), std::fmod(g, d), std::fmod(g + fdt, d), fdt);
    const float m = spacing.carry;
    state.emissionSpacing.carry = (sign > 0.0f ? m : 1.0f - m) + 0.0001f;
    return true;
}

float ParticleSystem::GetMaxSubEmitterLifetime(float base) const
{
    dynamic_array<const ParticleSystem*> chain(kMemTempAlloc);
    chain.push_back(this);
    return GetMaxSubEmitterLifetime(base, chain);
}

// Returns the longest sum of maximum lifetimes along any path of sub-emitters, with base as the
// sum so far. Lifetimes 2, 3 and 1 in a row give 6, since a child may be born at the very end of
// its parent's life. With no usable sub-emitter the result is 0, so the caller takes the maximum
// with its own lifetime.
float ParticleSystem::GetMaxSubEmitterLifetime(float base, dynamic_array<const ParticleSystem*>& chain) const
{
    ParticleSystem* subs[SubModule::kSlotCount] = {};
    const int n = subModule->GetSubSystems(subs);
    float result = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        const ParticleSystem* sub = subs[i];
        // A system already on the chain (itself included) would lead round in a circle.
        if (sub == nullptr || std::find(chain.begin(), chain.end(), sub) != chain.end())
            continue;
        const float a = base + sub->initialModule->startLifetime.GetValueRange().second;
        result = std::max(result, a);
        // The chain holds just the current path. Popping afterwards lets a sibling branch visit
        // the same system, while a cycle is still caught.
        chain.push_back(sub);
        if (sub->subModule->enabled)
            result = std::max(result, sub->GetMaxSubEmitterLifetime(a, chain));
        chain.pop_back();
    }
    return result;
}

// ---- culling ----------------------------------------------------------------------------------

void ParticleSystem::OnBecameInvisible()
{
    ParticleRendererInfo renderer;
    if (!QueryRenderer(renderer) || !renderer.inScene || playState->culled || !IsProcedural())
        return;
    Cull();
}

void ParticleSystem::Cull()
{
    if (!IsPlayModeActive())
        return;
    SyncJobs(false);
    playState->culled = true;
    // OnBecameVisible measures the time to catch up from this moment.
    playState->cullTime = CurrentTime();
    RemoveFromUpdateList();
}

void ParticleSystem::OnBecameVisible()
{
    ParticleSystemPlayState& state = *playState;
    if (!state.culled)
        return;
    // Cleared before the Play call below, which would otherwise cull the system again.
    state.culled = false;
    if (!state.playing || !IsPlayModeActive())
        return;
    const ParticleSystemMainParameters& main = *mainParameters;
    const double now = CurrentTime();
    const float elapsed = float(now - state.cullTime);
    const float lifetime = initialModule->startLifetime.scalar;
    const float d = main.lengthInSec;
    // For a one-shot system with duration 5, lifetime 2 and time 1 at culling, 7 unseen seconds
    // give 8 > 7, so there is nothing to catch up.
    if ((!main.looping && elapsed + state.time > d + lifetime) ||
        (state.stopEmitting && float(now - state.stopTime) > lifetime))
    {
        StopAndClear(true, false); // every particle would be dead
        return;
    }
    // Play switches emission back on, so a system that had stopped emitting needs both values
    // restored after it.
    const bool stopEmitting = state.stopEmitting;
    const double stopTime = state.stopTime;
    auto wrap = [&](float t) { return main.looping ? std::fmod(t, d) : t; };
    if (state.stopTime > state.cullTime)
    {
        // Emission ended while nobody saw the system.
        state.stopEmitting = false;
        // The gap is split at the stop. Culled at 10, stopped at 12 and seen again at 15, a
        // one-shot system simulates 2 seconds with emission and then 3 without.
        const float e = wrap(float(state.stopTime - state.cullTime));
        Simulate(e, false);
        state.stopEmitting = true;
        Simulate(wrap(elapsed - e), false);
    }
    else
        Simulate(wrap(elapsed), false);
    Play(true);
    state.stopEmitting = stopEmitting;
    state.stopTime = stopTime;
}

// ---- the analytic mode ------------------------------------------------------------------------

bool ParticleSystem::CanRunProcedurally() const
{
    const auto fits = [](const MinMaxCurve& a, const MinMaxCurve& b, const MinMaxCurve& c) {
        return a.FitsPiecewise() && b.FitsPiecewise() && c.FitsPiecewise();
    };
    if (!mainParameters->moveWithTransform || emissionModule.m_Type != 0)
        return false;
    if (externalForcesModule->enabled || clampVelocityModule->enabled || rotationBySpeedModule->enabled ||
        collisionModule->enabled || subModule->enabled)
        return false;
    if (rotationModule->enabled &&
        (!rotationModule->curve.FitsPiecewise() ||
         (rotationModule->separateAxes && !(rotationModule->x.FitsPiecewise() && rotationModule->y.FitsPiecewise()))))
        return false;
    if (velocityModule->enabled && !fits(velocityModule->x, velocityModule->y, velocityModule->z))
        return false;
    // A force drawn anew each frame depends on the frames that passed, so it cannot be recovered
    // from age alone.
    if (forceModule->enabled && (!fits(forceModule->x, forceModule->y, forceModule->z) || forceModule->randomizePerFrame))
        return false;
    return true;
}

bool ParticleSystem::IsProcedural() const
{
    ParticleRendererInfo renderer;
    QueryRenderer(renderer);
    return IsProcedural(renderer);
}

bool ParticleSystem::IsProcedural(const ParticleRendererInfo& renderer) const
{
    if (renderer.renderMode == kRenderModeStretched)
        return false;
    return playState->proceduralCapable && !playState->proceduralBlocked;
}

// Stores one step's emission as a compact batch instead of particles. The particle limit applies
// to the sum of all batches still recorded: with a limit of 100, 90 recorded and 20 requested, the
// new batch holds 10. The sums are 64-bit so that adding counts cannot overflow.
void ParticleSystem::RecordProceduralEmission(int32_t rateCount, int32_t count, float time, float step)
{
    ParticleSystemPlayState& state = *playState;
    int64_t recorded = 0;
    for (const ProceduralEmissionBatch& batch : state.proceduralBatches)
        recorded += batch.count;
    const int64_t m = std::min<int64_t>(std::max(initialModule->maxNumParticles, 0), int64_t(count) + recorded);
    if (m <= recorded)
        return;
    ProceduralEmissionBatch batch;
    batch.time = time;
    batch.age = 0.0f;
    batch.indexOffset = state.emissionSpacing.carry;
    batch.spacing = state.emissionSpacing.interval * step;
    batch.count = int32_t(m - recorded);
    // The first rateCount particles of a batch are spread over the step; those after them, if any,
    // share the batch's plain age.
    batch.spacedCount = uint64_t(std::max(rateCount, 0));
    state.proceduralBatches.push_back(batch);
}

// Rebuilds the whole store from the recorded batches. Each batch is spawned at its birth state and
// then carried forward by a closed formula, so the cost does not depend on how much time has
// passed. Batches that yield no particles are dropped along the way.
void ParticleSystem::RebuildProcedural()
{
    const ParticleSystemMainParameters& main = *mainParameters;
    ParticleSystemPlayState& state = *playState;
    dynamic_array<ProceduralEmissionBatch>& batches = state.proceduralBatches;
    int64_t total = 0;
    for (const ProceduralEmissionBatch& batch : batches)
        total += batch.count;
    store->Resize(0);
    store->Reserve(size_t(std::max<int64_t>(total, 0)));
    Matrix4x4f birth;
    if (main.moveWithTransform)
        birth.SetIdentity();
    else
        birth = state.localToWorld;
    for (size_t b = 0; b < batches.size();)
    {
        const ProceduralEmissionBatch batch = batches[b];
        const size_t j0 = store->GetParticleCount();
        initialModule->StartProcedural(main, state, *store, batch);
        const size_t end = store->GetParticleCount();
        if (end == j0)
        {
            // All of the batch is dead: the last batch takes its place and is looked at next.
            batches[b] = batches.back();
            batches.pop_back();
            continue;
        }
        if (shapeModule.enabled)
            shapeModule.Start(main, state, *store, birth, j0, true);
        const Vector3f g = initialModule->GetGravity(main, state);
        ApplyStartSpeedAndInheritVelocity(*store, j0, Vector3f(0, 0, 0), batch.time);
        // The catch-up time counts the appended particles: a rate particle lived its share of
        // the step on top of the batch's age.
        for (size_t j = j0; j < end; ++j)
        {
            const uint64_t k = j - j0;
            // With age 1, offset 0.5 and spacing 0.1, the particle at k 2 gets 1 + 2.5 * 0.1 =
            // 1.25 seconds.
            const float c =
                k < batch.spacedCount ? batch.age + (float(k) + batch.indexOffset) * batch.spacing : batch.age;
            Vector3f& velocity = store->velocity[j];
            // Position is advanced first because the formula needs the birth velocity. For
            // velocity 3, gravity -10 and c 0.5, the move is 1.5 - 1.25 = 0.25, and only then does
            // velocity become -2.
            store->position[j] += velocity * c + g * (c * c * 0.5f);
            velocity += g * c;
        }
        ++b;
    }
    // These modules run once over the full store, so they have to wait until all batches have been
    // appended.
    if (rotationModule->enabled)
        rotationModule->UpdateProcedural(state, *store, initialModule->randomizeRotationDirection);
    if (velocityModule->enabled)
        velocityModule->UpdateProcedural(main, state, *store);
    if (forceModule->enabled)
        forceModule->ApplyToNewParticles(main, state, *store);
}
