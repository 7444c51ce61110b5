/*
 * Builds lanes of box planks hinged end to end between fixed points, adds the loads, and steps
 * them in a Bullet world that the deck owns. The constructor does all the building through AddBox
 * and AddHinge, which register each object with the world and keep it in a vector. Step then
 * advances the world, and Broken counts the hinges that Bullet has disabled so far. The world
 * holds only raw pointers, so bodies, shapes and hinges must outlive their registration, and the
 * destructor unregisters them first.
 */
#pragma once

// The loaded deck of the kit's step benchmark in plain Bullet, made in the same order as the kit's
// (Tests/Platform/PhysicsKit/DeckScene.h): the reference of the kit's and the engine's step
// benchmarks. Bullet's hinges break by impulse (the break force times the step), with the kit's
// solver settings: iterations, restitution threshold, friction and sleep thresholds.
#include "Tests/Platform/PhysicsKit/DeckScene.h"

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <vector>

namespace deck
{

// The same deck in plain Bullet, made in the same order.
class BulletDeck
{
public:
    BulletDeck()
        : m_Dispatcher(&m_Configuration),
          m_World(&m_Dispatcher, &m_Broadphase, &m_Solver, &m_Configuration),
          m_Fixed(btRigidBody::btRigidBodyConstructionInfo(0.0f, nullptr, nullptr))
    {
        m_World.setGravity(btVector3(0.0f, -9.81f, 0.0f));
        btContactSolverInfo& info = m_World.getSolverInfo();
        info.m_numIterations = deck::kSolverIterations;
        info.m_restitutionVelocityThreshold = 2.0f;
        const btQuaternion axis(btVector3(0, 1, 0), -SIMD_HALF_PI);
        // Bullet turns a hinge about the z axis of its frame. The axis rotation takes x to z and
        // this quarter turn takes z to x, so in the products below they cancel and the hinge line
        // runs along the plank's own z, at the edge given by the frame's origin.
        const btTransform hingeFromKit(btQuaternion(btVector3(0, 1, 0), SIMD_HALF_PI));
        const btTransform left(axis, btVector3(-deck::kPlankHalf.x, 0, 0));
        const btTransform right(axis, btVector3(deck::kPlankHalf.x, 0, 0));
        for (int lane = 0; lane < deck::kLanes; ++lane)
        {
            // Each lane gets one hinge more than it has planks: with 3 planks, one to the fixed
            // body, two between planks and one back to the fixed body. The closing hinge uses
            // previous, so a lane needs at least one plank.
            btRigidBody* previous = nullptr;
            for (int plank = 0; plank < deck::kPlanks; ++plank)
            {
                const PhysicsKit::Vec3 c = deck::PlankCentre(lane, plank);
                btRigidBody* body = AddBox(deck::kPlankHalf, deck::kPlankDensity, c);
                btHingeConstraint* hinge = nullptr;
                if (previous == nullptr)
                {
                    // m_Fixed sits at the identity transform, so a frame in world coordinates is
                    // also a frame local to it.
                    const btTransform world(axis, btVector3(c.x - deck::kPlankHalf.x, c.y, c.z));
                    hinge = new btHingeConstraint(m_Fixed, *body, world * hingeFromKit, left * hingeFromKit);
                }
                else
                {
                    hinge = new btHingeConstraint(*previous, *body, right * hingeFromKit, left * hingeFromKit);
                }
                AddHinge(hinge);
                previous = body;
            }
            const PhysicsKit::Vec3 c = deck::PlankCentre(lane, deck::kPlanks - 1);
            const btTransform world(axis, btVector3(c.x + deck::kPlankHalf.x, c.y, c.z));
            AddHinge(new btHingeConstraint(*previous, m_Fixed, right * hingeFromKit, world * hingeFromKit));
        }
        for (int load = 0; load < deck::kLoads; ++load)
            AddBox(deck::kLoadHalf, deck::kLoadDensity, deck::LoadCentre(load));
    }

    // Removing a hinge also touches the two bodies it joins, so hinges leave the world before
    // bodies. Both must leave before the members are destroyed, because the vectors go before
    // m_World, which would otherwise be left with dangling pointers.
    ~BulletDeck()
    {
        for (auto& hinge : m_Hinges)
            m_World.removeConstraint(hinge.get());
        for (auto& body : m_Bodies)
            m_World.removeRigidBody(body.get());
    }

    // With 0 as the maximum of substeps Bullet takes one step of exactly dt instead of splitting
    // time into fixed substeps. The break threshold was set for kStep, so a dt twice as long would
    // break hinges at half the force.
    void Step(float dt = deck::kStep) { m_World.stepSimulation(dt, 0, dt); }

    // Bullet disables a hinge once its impulse reaches the threshold, and the hinge stays in
    // m_Hinges, so this is a total since construction.
    int Broken() const
    {
        int broken = 0;
        for (const auto& hinge : m_Hinges)
            broken += hinge->isEnabled() ? 0 : 1;
        return broken;
    }

private:
    btRigidBody* AddBox(const PhysicsKit::Vec3& half, float density, const PhysicsKit::Vec3& centre)
    {
        auto shape = std::make_unique<btBoxShape>(btVector3(half.x, half.y, half.z));
        // The sizes are half extents, hence the factor 8: halves of 1, 2 and 3 give a box of 2 x 4
        // x 6 = 48, and a density of 10 gives a mass of 480.
        const float mass = density * 8.0f * half.x * half.y * half.z;
        btVector3 inertia;
        shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape.get(), inertia);
        info.m_startWorldTransform.setOrigin(btVector3(centre.x, centre.y, centre.z));
        // Bullet multiplies the two frictions; the kit averages them.
        info.m_friction = std::sqrt(deck::kFriction);
        info.m_linearSleepingThreshold = 0.1f;
        info.m_angularSleepingThreshold = 0.1f;
        auto body = std::make_unique<btRigidBody>(info);
        m_World.addRigidBody(body.get());
        // The body keeps only a raw pointer to its shape, so the deck stores both. Growing the
        // vectors moves the unique_ptrs but not the objects, so the returned pointer stays valid
        // as long as the deck.
        m_Shapes.push_back(std::move(shape));
        m_Bodies.push_back(std::move(body));
        return m_Bodies.back().get();
    }

    // Takes ownership of the hinge.
    void AddHinge(btHingeConstraint* hinge)
    {
        // A lower limit above the upper one leaves the hinge free to turn.
        hinge->setLimit(1.0f, -1.0f);
        hinge->setBreakingImpulseThreshold(deck::kBreakForce * deck::kStep);
        // True turns off collisions between the two joined bodies, whose edges meet at the hinge.
        m_World.addConstraint(hinge, true);
        m_Hinges.emplace_back(hinge);
    }

    // The order of these members matters: the world is built from the four above it, and
    // destruction runs in reverse, so they outlive it.
    btDefaultCollisionConfiguration m_Configuration;
    btCollisionDispatcher m_Dispatcher;
    btDbvtBroadphase m_Broadphase;
    btSequentialImpulseConstraintSolver m_Solver;
    btDiscreteDynamicsWorld m_World;
    // Mass 0 makes this body static. It is never added to the world and serves only as the anchor
    // of the lanes' end hinges.
    btRigidBody m_Fixed;
    std::vector<std::unique_ptr<btCollisionShape>> m_Shapes;
    std::vector<std::unique_ptr<btRigidBody>> m_Bodies;
    std::vector<std::unique_ptr<btHingeConstraint>> m_Hinges;
};

} // namespace deck
