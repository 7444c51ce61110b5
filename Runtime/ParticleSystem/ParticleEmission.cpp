// Birth: counted batches of particles, their start values and their share of the step, and the
// sub-emitter tables and queue that carry other systems' events into this one.
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Seed offsets of the per-particle draws for the start speed and the inherited velocity.
constexpr uint32_t kStartSpeedSeedOffset = 0x96A6B1E3u; // -1767223837 mod 2^32
// Differs from the start speed's offset, so one particle's two draws come from different seeds.
constexpr uint32_t kInheritVelocitySeedOffset = 3401255u;
// Upper limit of the queue that PrepareSubEmissions allocates, however large the estimate is.
constexpr int32_t kMaxPendingSubEmissions = 1024;

// A fresh generator for each call makes the number a pure function of the seed, so a draw can be
// repeated without storing it.
float FirstFloat(uint32_t seed)
{
    XorshiftRandom random;
    random.Seed(seed);
    return random.NextFloat();
}

// With a length of 5, a time of 5.5 becomes 0.5 when looping and 5 otherwise; exactly 5 becomes 0
// when looping.
float WrapOrClamp(float t, const ParticleSystemMainParameters& main)
{
    return main.looping ? std::fmod(t, main.lengthInSec) : std::min(main.lengthInSec, t);
}

// Without a time manager the time is 0.
double CurrentTime()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetCurTime() : 0.0;
}
} // namespace

// ---- counting and batches ---------------------------------------------------------------------

int32_t ParticleSystem::CalculateEmissionCount(EmissionAccumulator& spacing, int32_t& rateCount,
                                               const Vector3f& emitterVelocity, float t0, float t1, float step)
{
    // Cleared before the early return, so a disabled module reports no rate particles as well as
    // no total.
    rateCount = 0;
    if (!emissionModule.enabled)
        return 0;
    int32_t total = 0;
    EmissionModule::GetEmitCount(spacing, total, rateCount, emissionModule.generator, emissionModule, emitterVelocity,
                                 t0, t1, step, mainParameters->lengthInSec);
    return total;
}

// count is the whole batch, of which the first rateCount are spread over the step and the rest are
// bursts. The batch is spaced with playState->emissionSpacing, the same accumulator the callers
// pass to CalculateEmissionCount just before.
void ParticleSystem::EmitParticles(ParticleStore& target, int32_t rateCount, int32_t count, float time, float step,
                                   float stepsAfter)
{
    if (count <= 0)
        return;
    // Index of the first new slot; the batch runs from here to the end of the store.
    const size_t first = MakeRoomForParticles(target, size_t(count));
    Matrix4x4f birth;
    // Local-space particles are born at the emitter's origin; world-space ones where it is.
    if (mainParameters->moveWithTransform)
        birth.SetIdentity();
    else
        birth = playState->localToWorld;
    StartParticles(playState->emissionSpacing, playState->emitterVelocity, birth, target, first, step, time, stepsAfter,
                   rateCount);
}

// Start values come first for the whole batch, then each particle is run alone through its share
// of the step. rateCount counts from first, so the rate particles must lead the batch.
void ParticleSystem::StartParticles(const EmissionAccumulator& spacing, const Vector3f& emitterVelocity,
                                    const Matrix4x4f& birthMatrix, ParticleStore& target, size_t first, float step,
                                    float time, float stepsAfter, int32_t rateCount)
{
    const ParticleSystemMainParameters& main = *mainParameters;
    ParticleSystemPlayState& state = *playState;
    // The order matters: the initial module and the shape run before the start speed, which
    // multiplies the velocity found in the store.
    initialModule->Start(main, state, target, birthMatrix, first, time);
    if (shapeModule.enabled)
        shapeModule.Start(main, state, target, birthMatrix, first, true);
    ApplyStartSpeedAndInheritVelocity(target, first, emitterVelocity, time);

    // Rate particles are spread over the step, the earliest having lived the longest; bursts are
    // born at its end. Each is put where the emitter was at its birth and lives its share.
    size_t count = target.GetParticleCount();
    // There is no increment in the header: i moves on only after a particle survives, so a slot
    // refilled by KillParticle is handled again. k is then unchanged, and with it the share.
    for (size_t i = first; i < count;)
    {
        const size_t k = i - first;
        // Share of the step already lived. With interval 0.25 and carry 0.5, particles 0 to 3 get
        // 0.125, 0.375, 0.625 and 0.875; bursts get 0. The clamp keeps a particle from living
        // longer than the step.
        const float f =
            int64_t(k) < int64_t(rateCount) ? std::clamp((float(k) + spacing.carry) * spacing.interval, 0.0f, 1.0f) : 0.0f;
        const float h = f * step;
        UpdateModules(*this, main, state, target, i, i + 1, h);
        // Moves the birth back along the emitter's path: at 10 units per second, a step of 0.1, f
        // = 0.5 and no steps after, by 0.5 units. stepsAfter adds whole steps to that distance.
        target.position[i] -= emitterVelocity * ((f + stepsAfter) * step);
        // A share of 0.05 seconds in a lifetime of 2 adds 0.05 * 100 * 0.5 = 2.5 percent.
        target.agePercent[i] += h * 100.0f * target.invStartLifetime[i];
        if (target.agePercent[i] > 100.0f)
        {
            // Dead at birth: its death sub-emitters fire, and the slot's new occupant is born with
            // the same share.
            KillParticle(main, state, target, i, count);
            continue;
        }
        target.position[i] += (target.velocity[i] + target.animatedVelocity[i]) * h;
        if (target.usesRotationalSpeed)
        {
            // Without 3D rotation just the z angle, index 2, is turned.
            const int firstAxis = target.uses3DRotation ? 0 : 2;
            for (int axis = firstAxis; axis < 3; ++axis)
                target.rotation[axis][i] += h * target.angularVelocity[axis][i];
        }
        // Runs after the move, when position, age and rotation already stand at the end of the
        // share.
        if (subModule->enabled)
            SubModule::Update(main, state, target, i, i + 1, h);
        ++i;
    }
    // Cuts off the slots given up by particles that died in the loop.
    target.Resize(count);
}

void ParticleSystem::ApplyStartSpeedAndInheritVelocity(ParticleStore& target, size_t first,
                                                       const Vector3f& emitterVelocity, float time)
{
    // The curves are read at the system's normalised time, not the particle's age, which is still
    // at its start.
    const float nt = time / mainParameters->lengthInSec;
    const size_t end = target.GetParticleCount();
    const MinMaxCurve& startSpeed = initialModule->startSpeed;
    for (size_t i = first; i < end; ++i)
        target.velocity[i] *= startSpeed.Evaluate(nt, FirstFloat(target.randomSeed[i] + kStartSpeedSeedOffset));
    // Applies to world-space particles with mode 0 and a curve that is one constant or a range
    // between two.
    const InheritVelocityModule& inherit = *inheritVelocityModule;
    const int16_t state = inherit.m_Curve.minMaxState;
    // A constant share is inherited once at birth; one that follows a curve is the module's own
    // work over the particle's life.
    if (mainParameters->moveWithTransform || !inherit.enabled || inherit.m_Mode != 0 ||
        (state != kMinMaxStateScalar && state != kMinMaxStateTwoScalars))
        return;
    // Comes after the start speed multiplication, or the inherited part would be scaled by it too.
    for (size_t i = first; i < end; ++i)
        target.velocity[i] +=
            emitterVelocity * inherit.m_Curve.Evaluate(nt, FirstFloat(target.randomSeed[i] + kInheritVelocitySeedOffset));
}

// Drawn from the system's own seed, so repeated calls agree as long as the seed and the setting
// stay the same.
float ParticleSystem::EvaluateStartDelay() const
{
    return mainParameters->startDelay.Evaluate(0.0f, FirstFloat(mainParameters->randomSeed));
}

// A frame longer than 0.03 seconds is cut into equal steps of at most that: 0.1 gives ceil(3.33) =
// 4 steps of 0.025. In fixed mode the frame time serves just as a fallback when there is no time
// manager.
float ParticleSystem::ComputeStepSize(bool fixedStep, float frameTime)
{
    if (fixedStep)
    {
        const TimeManager* time = GetTimeManager();
        return time != nullptr ? time->GetFixedDeltaTime() : frameTime;
    }
    return frameTime <= 0.03f ? frameTime : frameTime / std::ceil(frameTime / 0.03f);
}

// ---- the hand-driven step ---------------------------------------------------------------------

void ParticleSystem::AdvanceTime(float c)
{
    ParticleSystemPlayState& state = *playState;
    state.time += c;
    // Waiting records age with the clock, and EmitSubEmitterBatch later simulates their particles
    // ahead by this time.
    for (int32_t i = 0; i < state.pendingSubEmissionCount; ++i)
        state.pendingSubEmissions[i].catchUpTime += c;
    if (!mainParameters->looping)
        state.time = std::min(state.time, mainParameters->lengthInSec);
    else if (state.time > mainParameters->lengthInSec)
    {
        // Subtracting instead of resetting keeps the overshoot: with length 5, a time of 5.02 goes
        // on at 0.02.
        state.time -= mainParameters->lengthInSec;
        ++state.loopCount;
    }
}

// Emission over distance runs before the clock and the particle update, so its particles are in
// the store when the update starts. Emission over time runs after both, and its particles have
// lived just their share of dt.
void ParticleSystem::UpdateParticles(size_t first, float dt)
{
    ParticleSystemPlayState& state = *playState;
    const bool emitting = state.playing && !state.stopEmitting;
    const bool overDistance = emissionModule.m_Type != 0;
    if (emitting && overDistance)
    {
        // AdvanceTime has not run yet, so the end of the window is worked out here.
        const float t1 = WrapOrClamp(state.time + dt, *mainParameters);
        int32_t rateCount = 0;
        const int32_t count = CalculateEmissionCount(state.emissionSpacing, rateCount, state.emitterVelocity,
                                                     state.time, t1, dt);
        EmitParticles(*store, rateCount, count, t1, dt, 0.0f);
    }
    // Kept because AdvanceTime overwrites the time. After a loop t0 can lie above the new time,
    // for example 4.98 against 0.03 with length 5, so dt is passed separately.
    const float t0 = state.time;
    if (state.playing)
        AdvanceTime(dt);
    UpdateParticles(*this, *mainParameters, state, *store, first, dt);
    if (emitting && !overDistance)
    {
        int32_t rateCount = 0;
        const int32_t count =
            CalculateEmissionCount(state.emissionSpacing, rateCount, state.emitterVelocity, t0, state.time, dt);
        EmitParticles(*store, rateCount, count, state.time, dt, 0.0f);
    }
    if (state.playing)
        FlushStagingParticles();
}

// ---- sub-emission -----------------------------------------------------------------------------

void ParticleSystem::PrepareSubEmissions(const SubEmitterSystems& subSystems, bool fixedStep, float dt)
{
    // Frees the previous tables and queue before the pointers are replaced; a disabled module is
    // thereby left with none.
    FreeSubEmitterTables();
    if (!subModule->enabled)
        return;
    // Each particle keeps one emission accumulator per birth sub-emitter. Both stores get them,
    // and a store that already has enough is not shrunk.
    const int32_t births = std::clamp(subSystems.counts[kSubEmitterBirth], 0, 2);
    if (births > 0)
        for (ParticleStore* s : {store, &stagingStore})
            if (s->emitAccumulatorCount < births)
                s->SetEmitAccumulatorCount(births);
    const int32_t n = BuildSubEmitterTables(subSystems);
    if (!playState->deferSubEmissions || n == 0)
        return;
    // Multiplied in 64 bits before the clamp: 400 estimated emissions with 3 sub-emitters want
    // 1200 records and get 1024.
    const int64_t wanted = int64_t(EstimateEmissions(fixedStep, dt)) * n;
    const int32_t capacity = int32_t(std::clamp<int64_t>(wanted, 0, kMaxPendingSubEmissions));
    playState->pendingSubEmissions = capacity > 0 ? new SubEmissionRecord[size_t(capacity)] : nullptr;
    playState->pendingSubEmissionCapacity = capacity;
    playState->pendingSubEmissionCount = 0;
    playState->droppedSubEmissionCount = 0;
}

// Returns the number of entries over all three kinds. The counting pass comes first because the
// entries share one allocation of exactly that size.
int32_t ParticleSystem::BuildSubEmitterTables(const SubEmitterSystems& subSystems)
{
    ParticleSystemPlayState& state = *playState;
    int32_t counts[3];
    int32_t n = 0;
    for (int kind = 0; kind < 3; ++kind)
    {
        counts[kind] = std::clamp(subSystems.counts[kind], 0, 2);
        for (int j = 0; j < counts[kind]; ++j)
            if (subSystems.systems[kind][j] == nullptr)
                counts[kind] = j; // the list ends at its first hole
        n += counts[kind];
    }
    if (n == 0)
        return 0;
    SubEmitterEntry* table = new SubEmitterEntry[size_t(n)];
    state.subEmitterTables = table;
    // Birth, collision and death entries lie one after another: with counts 2, 1 and 1 they start
    // at 0, 2 and 3. Only subEmitterTables owns the memory.
    SubEmitterEntry* kinds[3] = {table, table + counts[0], table + counts[0] + counts[1]};
    for (int kind = 0; kind < 3; ++kind)
        for (int j = 0; j < counts[kind]; ++j)
        {
            ParticleSystem& sub = *subSystems.systems[kind][j];
            SubEmitterEntry& entry = kinds[kind][j];
            // Births into the sub-system find the arrays its renderer and modules ask for.
            sub.EnsureStoreAttributes();
            entry.system = &sub;
            // The entry keeps its own copy of the emission settings, and emission points into that
            // same entry, so entries must not be moved or copied once filled.
            entry.settings = sub.emissionModule;
            entry.emission = &entry.settings;
            // Unlike the settings, the generator is the sub-system's live one and not the copy.
            entry.generator = &sub.emissionModule.generator;
            ParticleSystemPlayState& subState = *sub.playState;
            // A sub-system emits only through its parents from now on.
            subState.stopEmitting = true;
            subState.proceduralBlocked = true;
            subState.isSubEmitter = true;
            if (sub.shapeModule.enabled)
            {
                sub.shapeModule.AcquireMeshData(subState.worldToLocal);
                if (SharedMeshData* held = sub.shapeModule.GetMeshData())
                {
                    // The entry takes a reference of its own, apart from the one the shape module
                    // holds.
                    entry.meshData = held;
                    entry.meshData->AddRef();
                }
            }
            // Delay, duration and lifetime are filled for birth entries alone; a looping
            // sub-system gets a duration that no particle age reaches.
            if (kind == kSubEmitterBirth)
            {
                entry.startDelay = sub.EvaluateStartDelay();
                entry.duration = sub.mainParameters->looping ? std::numeric_limits<float>::max()
                                                             : sub.mainParameters->lengthInSec;
                entry.startLifetimeScalar = sub.initialModule->startLifetime.scalar;
            }
        }
    state.birthSubEmitters = kinds[0];
    state.birthSubEmitterCount = counts[0];
    state.collisionSubEmitters = kinds[1];
    state.collisionSubEmitterCount = counts[1];
    state.deathSubEmitters = kinds[2];
    state.deathSubEmitterCount = counts[2];
    return n;
}

// Estimates how many sub-emissions dt can cause by counting emissions step by step with no deaths.
// p is the particles so far and q sums p over the steps: 10 particles and two steps of 3 births
// give p = 16, q = 13 + 16 = 29 and a result of 50 with the spare 5.
int32_t ParticleSystem::EstimateEmissions(bool fixedStep, float dt)
{
    const ParticleSystemMainParameters& main = *mainParameters;
    const ParticleSystemPlayState& state = *playState;
    const float s = ComputeStepSize(fixedStep, dt) * main.speed;
    // Written as a negated test so that NaN is refused as well. With a step of zero the loop below
    // would not end.
    if (!(s >= 0.0001f))
        return 0;
    int64_t p = int64_t(store->GetParticleCount());
    int64_t q = 0;
    if (s <= dt)
    {
        float t = state.time;
        float r = dt;
        do
        {
            r -= s;
            float t1 = t + (dt - r);
            float window;
            if (main.looping)
            {
                t1 = std::fmod(t1, main.lengthInSec);
                window = s;
            }
            else
            {
                t1 = std::min(main.lengthInSec, t1);
                window = t1 - t;
            }
            // A throwaway accumulator, so that estimating leaves the carry of the real emission
            // untouched.
            EmissionAccumulator fresh;
            int32_t rateCount = 0;
            p += CalculateEmissionCount(fresh, rateCount, state.emitterVelocity, t, t1, window);
            q += p;
            t = t1;
        } while (r >= s);
    }
    // Summed in 64 bits and capped, since the result has to fit an int32_t.
    return int32_t(std::min<int64_t>(p + q + 5, std::numeric_limits<int32_t>::max()));
}

// The three kind pointers lie inside the one table, so they are nulled and not deleted. Everything
// ends null or zero, and a second call does nothing.
void ParticleSystem::FreeSubEmitterTables()
{
    ParticleSystemPlayState& state = *playState;
    delete[] state.subEmitterTables;
    state.subEmitterTables = nullptr;
    state.birthSubEmitters = state.collisionSubEmitters = state.deathSubEmitters = nullptr;
    state.birthSubEmitterCount = state.collisionSubEmitterCount = state.deathSubEmitterCount = 0;
    delete[] state.pendingSubEmissions;
    state.pendingSubEmissions = nullptr;
    state.pendingSubEmissionCount = state.pendingSubEmissionCapacity = 0;
}

// Each record names its target by kind and index, which are checked against the lists passed now,
// as these may differ from those at the time of queuing.
void ParticleSystem::ProcessPendingSubEmissions(const SubEmitterSystems& subSystems)
{
    ParticleSystemPlayState& state = *playState;
    // Clamped so that no record beyond the allocated queue is read.
    const int32_t queued = std::clamp(state.pendingSubEmissionCount, 0, state.pendingSubEmissionCapacity);
    for (int32_t i = 0; i < queued; ++i)
    {
        const SubEmissionRecord& record = state.pendingSubEmissions[i];
        const int32_t kind = record.subEmitterType;
        if (kind < kSubEmitterBirth || kind > kSubEmitterDeath)
            continue;
        const int32_t index = record.subEmitterIndex;
        const int32_t listed = std::clamp(subSystems.counts[kind], 0, 2);
        if (index < 0 || index >= listed || subSystems.systems[kind][index] == nullptr)
            continue; // its sub-system is gone
        subSystems.systems[kind][index]->EmitSubEmitterBatch(record, false);
    }
    // The queue is emptied but stays allocated for further records.
    state.pendingSubEmissionCount = 0;
}

// Starts the record's particles in this system, spaced by the record's interval and carry, then
// runs them through the time the record waited.
void ParticleSystem::EmitSubEmitterBatch(const SubEmissionRecord& record, bool intoStaging)
{
    if (record.totalCount < 1)
        return;
    const ParticleSystemMainParameters& main = *mainParameters;
    ParticleSystemPlayState& state = *playState;
    // Born looking along the parent's motion at the parent's position.
    Vector3f velocity = record.velocity;
    const float speed = Magnitude(velocity);
    const Vector3f d = speed > 0.00001f ? velocity / speed : Vector3f(0, 0, 0);
    // Tilts the up vector away from the direction: motion along z gives up (0, 1, 0), motion along
    // x or y gives (0, 0, 1).
    const float u = std::fabs(d.z);
    Matrix3x3f rotation;
    rotation.SetIdentity();
    // Falls back to no rotation when no look rotation can be built, as for a parent at rest.
    if (!LookRotationToMatrix(d, Vector3f(0, u, 1.0f - u), &rotation))
        rotation.SetIdentity();
    Matrix4x4f birth(rotation);
    birth.SetPosition(record.position);
    // The record is in world space, so a local simulation needs both the birth matrix and the
    // velocity converted.
    if (main.moveWithTransform)
    {
        birth = state.worldToLocal * birth;
        velocity = state.worldToLocal.MultiplyVector3(velocity);
    }
    float time = record.time;
    if (main.looping)
        time = std::fmod(time, main.lengthInSec);
    ParticleStore& target = intoStaging ? stagingStore : *store;
    const size_t first = MakeRoomForParticles(target, size_t(record.totalCount));
    const EmissionAccumulator spacing{record.interval, record.carry};
    StartParticles(spacing, velocity, birth, target, first, record.step, time, 0.0f, record.rateCount);
    // The target was empty before this batch, so the system may not be updating yet.
    if (first == 0)
        WakeAsSubEmitter();
    // Simulated ahead in fixed steps by the time the record waited; a remainder below one is lost.
    const TimeManager* timeManager = GetTimeManager();
    const float fdt = timeManager != nullptr ? timeManager->GetFixedDeltaTime() : 0.0f;
    // The limit keeps a zero fixed step from looping forever. With a step of 0.02 and a wait of
    // 0.05 two steps run, and these start at first, which leaves older particles alone.
    if (fdt > 0.0001f)
        for (float remaining = record.catchUpTime; remaining >= fdt;)
        {
            remaining -= fdt;
            UpdateParticles(*this, main, state, target, first, fdt);
        }
}

// Does nothing for a system without a game object or with an inactive one; its particles stay in
// the store.
void ParticleSystem::WakeAsSubEmitter()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
        return;
    // It updates its particles without emitting of its own.
    playState->playing = true;
    playState->stopEmitting = true;
    playState->stopTime = CurrentTime();
    AddToUpdateList();
}
