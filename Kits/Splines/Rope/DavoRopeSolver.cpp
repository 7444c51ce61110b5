/*
 * Advances the rope by one time step in one of two ways: Euler carries a velocity on each mass,
 * Verlet derives motion from the current and last positions. Both reset forces to gravity, let the
 * springs add theirs, move the masses, and then correct positions through constraints and optional
 * ground and self collision. The masses are the shared state, and the order matters because each
 * correction works on the positions left by the one before.
 */
#include "Kits/Splines/Rope/DavoRopeSolver.h"

#include "Kits/Splines/Rope/DavoRope.h"
#include "ScriptAPI/Physics/Physics.h"
#include "ScriptAPI/Physics/RaycastHit.h"

namespace Kits::Splines
{
namespace ME = MirelEngine;

namespace
{
// Starting the cast this far up lets it find a surface the mass has already sunk into. A hit at
// 9.7 puts the sphere 0.3 above its last height and counts; one at 10.2 lies below and is ignored.
constexpr float kCastLift = 10.0f;

// The ground below the mass's last position, cast from above it; true for a hit nearer than the
// lift (a surface at or above the mass's last height).
bool GroundBelow(const DavoRope& rope, const DavoRopeMass& mass, float timeStep, ME::RaycastHit& hit)
{
    const int32_t mask = ME::LayerMaskIntConversion(rope.collisionMask);
    const ME::Vector3 origin = mass.last + ME::Vector3{0.0f, kCastLift, 0.0f};
    const float reach = mass.vel.Vector3Magnitude() * timeStep + 20.0f;
    return ME::Physics::SphereCast(origin, rope.radius, ME::Vector3{0.0f, -1.0f, 0.0f}, hit, reach, mask) &&
           hit.get_distance() < kCastLift;
}
} // namespace

// Each constraint sees the positions left by those before it, so one pass can disturb ties already
// met; repeating the list spreads the error out. Within a pass the last constraint on a mass wins,
// and zero iterations applies none.
void DavoRopeSolver::ApplyConstraints(DavoRope& rope)
{
    for (int32_t pass = 0; pass < rope.iterations; ++pass)
    {
        for (int32_t i = 0; i < rope.constraints->Count(); ++i)
            (*rope.constraints)[i]->Apply(rope);
    }
}

void DavoRopeSolverEuler::Integrate(DavoRope& rope, float dt)
{
    const int32_t n = rope.MassCount();
    for (int32_t i = 0; i < n; ++i)
    {
        DavoRopeMass& m = rope.Mass(i);
        // Assigned rather than added, which clears the previous step's total before the springs
        // run.
        m.force = rope.gravity * m.mass - m.vel * rope.dragFactor;
    }
    for (int32_t i = 0; i < rope.springs->Count(); ++i)
        (*rope.springs)[i]->ApplyForce(rope);
    for (int32_t i = 0; i < n; ++i)
    {
        DavoRopeMass& m = rope.Mass(i);
        m.last = m.pos;
        m.vel = m.vel + m.force * (dt * (1.0f / m.mass));
        // Uses the velocity just updated: from rest, with acceleration -10 and dt 0.1, velocity
        // becomes -1 and the mass moves -0.1.
        m.pos = m.pos + m.vel * dt;
        m.vel = m.vel * rope.velocityDamping;
    }
    ApplyConstraints(rope);
    if (rope.collide)
        GroundTest(rope, dt);
    if (rope.selfCollide)
        SelfTest(rope);
}

void DavoRopeSolverEuler::ApplyCollisionResponse(DavoRope& rope, DavoRopeMass& mass, ME::Vector3 normal)
{
    // Keeps only the part of the velocity along the normal, scaled; sliding motion is dropped.
    // Velocity (3, -4, 0) on an upward normal with factor -0.5 becomes (0, 2, 0).
    mass.vel = normal * (ME::Vector3Dot(normal, mass.vel) * rope.responseFactor);
}

void DavoRopeSolverEuler::GroundTest(DavoRope& rope, float dt)
{
    const int32_t mask = ME::LayerMaskIntConversion(rope.collisionMask);
    for (int32_t i = 0; i < rope.MassCount(); ++i)
    {
        DavoRopeMass& m = rope.Mass(i);
        if (!ME::Physics::CheckSphere(m.last, rope.radius, mask))
            continue;
        ME::RaycastHit hit{};
        if (!GroundBelow(rope, m, dt, hit))
            continue;
        // Slightly more than one radius off the surface, so the sphere ends just clear of it.
        m.pos = hit.get_point() + hit.get_normal() * (rope.radius * 1.001f);
        ApplyCollisionResponse(rope, m, hit.get_normal());
    }
}

void DavoRopeSolverEuler::SelfTest(DavoRope& rope)
{
    const float d = 2.0f * rope.radius;
    const int32_t n = rope.MassCount();
    for (int32_t i = 0; i < n; ++i)
    {
        // Starts two along because neighbours are joined and may sit closer than a diameter; four
        // masses give the pairs 0-2, 0-3 and 1-3.
        for (int32_t j = i + 2; j < n; ++j)
        {
            DavoRopeMass& a = rope.Mass(i);
            DavoRopeMass& b = rope.Mass(j);
            const ME::Vector3 between = b.pos - a.pos;
            const float l = between.Vector3Magnitude();
            if (!(l < d) || l == 0.0f)
                continue;
            const ME::Vector3 dir = between / l;
            // Only the higher mass moves, so the lower one keeps its support; at equal heights b
            // moves.
            if (a.pos.y > b.pos.y)
                a.pos = b.pos - dir * d;
            else
                b.pos = a.pos + dir * d;
        }
    }
}

void DavoRopeSolverVerlet::Integrate(DavoRope& rope, float dt)
{
    const int32_t n = rope.MassCount();
    for (int32_t i = 0; i < n; ++i)
    {
        DavoRopeMass& m = rope.Mass(i);
        m.force = rope.gravity * m.mass;
    }
    for (int32_t i = 0; i < rope.springs->Count(); ++i)
        (*rope.springs)[i]->ApplyForceVerlet(rope);
    for (int32_t i = 0; i < n; ++i)
    {
        DavoRopeMass& m = rope.Mass(i);
        const ME::Vector3 old = m.pos;
        // The drag factor here is the share of the last displacement kept, so 1 means no drag,
        // unlike in the Euler step. From 2, last 1.9, factor 0.9, acceleration -10 and dt 0.1, the
        // result is 2 + 0.09 - 0.1 = 1.99.
        m.pos = old + (old - m.last) * rope.dragFactor + m.force * (1.0f / m.mass) * (dt * dt);
        m.vel = (m.pos - old) / dt;
        m.last = old;
    }
    // Runs before the ground test, so it reads the collided flags of an earlier step; the second
    // run below sees those the ground test has just set.
    if (rope.selfCollide)
        SelfTest(rope);
    ApplyConstraints(rope);
    if (rope.collide)
        GroundTest(rope, dt);
    if (rope.selfCollide)
        SelfTest(rope);
}

void DavoRopeSolverVerlet::GroundTest(DavoRope& rope, float dt)
{
    const int32_t mask = ME::LayerMaskIntConversion(rope.collisionMask);
    for (int32_t i = 0; i < rope.MassCount(); ++i)
    {
        DavoRopeMass& m = rope.Mass(i);
        m.collided = false;
        if (!ME::Physics::CheckSphere(m.pos, rope.radius, mask))
            continue;
        ME::RaycastHit hit{};
        if (!GroundBelow(rope, m, dt, hit))
            continue;
        m.pos = hit.get_point() + hit.get_normal() * (rope.radius * 1.001f);
        DavoRopeSolverEuler::ApplyCollisionResponse(rope, m, hit.get_normal());
        // Removes the displacement the next step would carry on, so the mass restarts from rest on
        // the surface.
        m.last = m.pos;
        m.collided = true;
    }
}

void DavoRopeSolverVerlet::SelfTest(DavoRope& rope)
{
    const float d = 2.0f * rope.radius;
    const int32_t n = rope.MassCount();
    for (int32_t i = 0; i < n; ++i)
    {
        for (int32_t j = i + 2; j < n; ++j)
        {
            DavoRopeMass& a = rope.Mass(i);
            DavoRopeMass& b = rope.Mass(j);
            const ME::Vector3 between = b.pos - a.pos;
            const float l = between.Vector3Magnitude();
            if (!(l < d) || l == 0.0f)
                continue;
            const ME::Vector3 dir = between / l;
            // A grounded mass stays put and the other gives way; if both are grounded, a stays.
            if (a.collided)
                b.pos = b.last = a.pos + dir * d;
            else if (b.collided)
                a.pos = a.last = b.pos - dir * d;
            else
            {
                // With neither grounded, both move evenly about the midpoint: at 0 and 0.6 with
                // radius 0.5 they go to -0.2 and 0.8.
                const ME::Vector3 mid = (a.pos + b.pos) * 0.5f;
                b.pos = b.last = mid + dir * rope.radius;
                a.pos = a.last = mid - dir * rope.radius;
            }
        }
    }
}

} // namespace Kits::Splines
