/*
 * Keeps particles as parallel arrays, one per attribute, and applies each structural change to all
 * present arrays so that an index means the same particle everywhere. The flags and the
 * accumulator count decide which optional arrays take part. Reserving, resizing, swapping and
 * copying go through one visitor, while appending and the record conversions name the arrays
 * themselves. The length of the position array is the particle count, which the enabling methods
 * use to size a new array. Attributes therefore have to be enabled before records are written or
 * another store is appended.
 */
#include "Runtime/ParticleSystem/ParticleStore.h"

#include <algorithm>
#include <limits>
#include <utility>

ParticleStore::ParticleStore() = default;

// The one list of present arrays behind Reserve, Resize, Swap and CopyParticle. A new per-particle
// attribute has to be added here, or its array falls out of step with the others; AppendFrom,
// WriteParticles and ReadParticles need it too. Collision events are not indexed by particle and
// so are not visited.
template <class Visit>
void ParticleStore::ForEachPresent(Visit visit)
{
    visit(position);
    visit(velocity);
    visit(animatedVelocity);
    if (usesInitialVelocity)
        visit(initialVelocity);
    if (usesAxisOfRotation)
        visit(axisOfRotation);
    // The z angle exists in every store; x and y join it only with 3D rotation. Angular velocity
    // follows the same split but needs its own flag as well.
    if (uses3DRotation)
    {
        visit(rotation[0]);
        visit(rotation[1]);
    }
    visit(rotation[2]);
    if (usesRotationalSpeed)
    {
        if (uses3DRotation)
        {
            visit(angularVelocity[0]);
            visit(angularVelocity[1]);
        }
        visit(angularVelocity[2]);
    }
    visit(size);
    visit(color);
    visit(randomSeed);
    visit(agePercent);
    visit(invStartLifetime);
    for (int32_t i = 0; i < emitAccumulatorCount; ++i)
        visit(emitAccumulator[i]);
}

bool ParticleStore::Reserve(size_t count)
{
    // The reserve call stands left of && so that it still runs for the remaining arrays after one
    // has refused. Lengths do not change here.
    bool ok = true;
    ForEachPresent([&](auto& array) { ok = array.reserve(count) && ok; });
    return ok;
}

bool ParticleStore::Resize(size_t count)
{
    // Every array first gets the room, so that a refusal leaves all of them at the old length.
    if (count > GetParticleCount() && !Reserve(count))
        return false;
    // Shrinking skips the reservation above. After growth the new elements hold no meaningful
    // values until the caller writes them.
    ForEachPresent([&](auto& array) { array.resize_uninitialized(count); });
    return true;
}

void ParticleStore::Swap(size_t i, size_t j)
{
    ForEachPresent([&](auto& array) { std::swap(array[i], array[j]); });
}

void ParticleStore::CopyParticle(size_t to, size_t from)
{
    ForEachPresent([&](auto& array) { array[to] = array[from]; });
}

namespace
{
template <class T>
void CopyInto(dynamic_array<T>& to, const dynamic_array<T>& from, size_t at)
{
    // The copy does not grow the target, so the caller has to resize it to at least at +
    // from.size() first.
    std::copy(from.begin(), from.end(), to.begin() + at);
}
} // namespace

// Two stores are walked in pairs here, which the single-store visitor cannot do. The other store
// must have the same optional arrays as the ones selected by this store's flags and the two
// arguments: an array that is empty there copies nothing, and the new elements here stay
// unwritten.
void ParticleStore::AppendFrom(const ParticleStore& other, size_t at, bool copyAxis, bool copyAccumulators)
{
    CopyInto(position, other.position, at);
    CopyInto(velocity, other.velocity, at);
    CopyInto(animatedVelocity, other.animatedVelocity, at);
    CopyInto(rotation[2], other.rotation[2], at);
    CopyInto(size, other.size, at);
    CopyInto(color, other.color, at);
    CopyInto(randomSeed, other.randomSeed, at);
    CopyInto(agePercent, other.agePercent, at);
    CopyInto(invStartLifetime, other.invStartLifetime, at);
    if (uses3DRotation)
    {
        CopyInto(rotation[0], other.rotation[0], at);
        CopyInto(rotation[1], other.rotation[1], at);
    }
    if (usesRotationalSpeed)
    {
        if (uses3DRotation)
        {
            CopyInto(angularVelocity[0], other.angularVelocity[0], at);
            CopyInto(angularVelocity[1], other.angularVelocity[1], at);
        }
        CopyInto(angularVelocity[2], other.angularVelocity[2], at);
    }
    if (usesInitialVelocity)
        CopyInto(initialVelocity, other.initialVelocity, at);
    if (copyAxis)
        CopyInto(axisOfRotation, other.axisOfRotation, at);
    if (copyAccumulators)
        for (int32_t i = 0; i < emitAccumulatorCount; ++i)
            CopyInto(emitAccumulator[i], other.emitAccumulator[i], at);
}

void ParticleStore::EnableAxisOfRotation()
{
    usesAxisOfRotation = true;
    axisOfRotation.resize_uninitialized(GetParticleCount());
    std::fill(axisOfRotation.begin(), axisOfRotation.end(), Vector3f(0.0f, 1.0f, 0.0f));
}

void ParticleStore::EnableRotationalSpeed()
{
    usesRotationalSpeed = true;
    const size_t count = GetParticleCount();
    // Without 3D rotation the loop starts at axis 2 and touches z alone.
    for (int axis = uses3DRotation ? 0 : 2; axis < 3; ++axis)
    {
        angularVelocity[axis].resize_uninitialized(count);
        std::fill(angularVelocity[axis].begin(), angularVelocity[axis].end(), 0.0f);
    }
}

void ParticleStore::Enable3DRotation()
{
    uses3DRotation = true;
    const size_t count = GetParticleCount();
    for (int axis = 0; axis < 2; ++axis)
    {
        rotation[axis].resize_uninitialized(count);
        std::fill(rotation[axis].begin(), rotation[axis].end(), 0.0f);
    }
    // With both flags set the visitor also expects x and y speeds, so those arrays must be brought
    // to the particle count at once.
    if (usesRotationalSpeed)
        EnableRotationalSpeed();
}

void ParticleStore::EnableInitialVelocity()
{
    usesInitialVelocity = true;
    initialVelocity.resize_uninitialized(GetParticleCount());
    std::fill(initialVelocity.begin(), initialVelocity.end(), Vector3f(0.0f, 0.0f, 0.0f));
}

void ParticleStore::SetEmitAccumulatorCount(int32_t count)
{
    // Only accumulators between the old and the new count are sized and zeroed. Going from 1 to 2
    // leaves the first one's values alone. Lowering the count just hides the upper arrays from the
    // visitor; raising it again sizes and clears them anew.
    count = std::clamp<int32_t>(count, 0, kMaxEmitAccumulators);
    for (int32_t i = emitAccumulatorCount; i < count; ++i)
    {
        emitAccumulator[i].resize_uninitialized(GetParticleCount());
        std::fill(emitAccumulator[i].begin(), emitAccumulator[i].end(), 0.0f);
    }
    emitAccumulatorCount = count;
}

void ParticleStore::SetCollisionEventsEnabled(uint8_t mode)
{
    // Bit 0 decides whether the buffers are kept: changing from 3 to 2 replaces both with empty
    // arrays, while changing from 3 to 1 leaves them.
    if (mode != collisionEventsEnabled && (mode & 1) == 0)
        for (auto& events : collisionEvents)
            events = dynamic_array<ParticleCollisionEvent>();
    collisionEventsEnabled = mode;
}

ParticleCollisionEvent ParticleStore::MakeCollisionEventRecord(const Vector3f& point, const Vector3f& normal,
                                                               const Vector3f& velocity, int32_t colliderId,
                                                               int32_t bodyId)
{
    return ParticleCollisionEvent{point, normal, velocity, colliderId, bodyId};
}

// Writes into existing elements only, so the store must already hold at least count particles.
void ParticleStore::WriteParticles(const Particle* records, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        const Particle& p = records[i];
        position[i] = p.position;
        velocity[i] = p.velocity;
        animatedVelocity[i] = p.animatedVelocity;
        rotation[2][i] = p.rotation.z;
        if (uses3DRotation)
        {
            rotation[0][i] = p.rotation.x;
            rotation[1][i] = p.rotation.y;
        }
        if (usesRotationalSpeed)
        {
            angularVelocity[2][i] = p.angularVelocity.z;
            if (uses3DRotation)
            {
                angularVelocity[0][i] = p.angularVelocity.x;
                angularVelocity[1][i] = p.angularVelocity.y;
            }
        }
        if (usesInitialVelocity)
            initialVelocity[i] = p.initialVelocity;
        if (usesAxisOfRotation)
            axisOfRotation[i] = p.axisOfRotation;
        size[i] = p.size;
        color[i] = p.color;
        randomSeed[i] = p.randomSeed;
        // Age is stored as a percentage of the lifetime, together with the lifetime's inverse. A
        // start of 4 s with 1 s remaining gives age 75 and inverse 0.25. A zero start lifetime
        // would divide by zero, so it is stored as age 0 with an infinite inverse.
        agePercent[i] = p.startLifetime != 0.0f ? (p.startLifetime - p.lifetime) / p.startLifetime * 100.0f : 0.0f;
        invStartLifetime[i] = p.startLifetime != 0.0f ? 1.0f / p.startLifetime : std::numeric_limits<float>::infinity();
        for (int32_t k = 0; k < emitAccumulatorCount; ++k)
            emitAccumulator[k][i] = p.emitAccumulator[k];
    }
}

void ParticleStore::ReadParticles(Particle* records, size_t count) const
{
    for (size_t i = 0; i < count; ++i)
    {
        Particle& p = records[i];
        p.position = position[i];
        p.velocity = velocity[i];
        p.animatedVelocity = animatedVelocity[i];
        p.axisOfRotation = usesAxisOfRotation ? axisOfRotation[i] : Vector3f(0.0f, 1.0f, 0.0f);
        p.rotation = Vector3f(uses3DRotation ? rotation[0][i] : 0.0f, uses3DRotation ? rotation[1][i] : 0.0f,
                              rotation[2][i]);
        if (usesRotationalSpeed)
            p.angularVelocity = Vector3f(uses3DRotation ? angularVelocity[0][i] : 0.0f,
                                         uses3DRotation ? angularVelocity[1][i] : 0.0f, angularVelocity[2][i]);
        p.initialVelocity = usesInitialVelocity ? initialVelocity[i] : Vector3f(0.0f, 0.0f, 0.0f);
        p.size = size[i];
        p.color = color[i];
        p.randomSeed = randomSeed[i];
        // Undoes the stored form: age 75 with inverse 0.25 gives (1 - 0.75) / 0.25 = 1 s remaining
        // of 1 / 0.25 = 4 s. An infinite inverse gives 0 for both.
        p.lifetime = (1.0f - agePercent[i] * 0.01f) / invStartLifetime[i];
        p.startLifetime = 1.0f / invStartLifetime[i];
        for (int32_t k = 0; k < kMaxEmitAccumulators; ++k)
            p.emitAccumulator[k] = k < emitAccumulatorCount ? emitAccumulator[k][i] : 0.0f;
    }
}
