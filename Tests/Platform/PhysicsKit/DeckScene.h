/*
 * Builds a hinged plank deck with falling loads, then reduces its state to a count of broken
 * hinges and a hash that two runs can compare. The free functions give positions and the hinge
 * frame from indices alone, without random input. KitDeck::Build adds planks and hinges lane by
 * lane and then the loads, and files the pointers in that order. Broken and Hash walk the same
 * lists, so they must run between Build and Release.
 */
#pragma once

// A loaded bridge deck through the kit: lanes of planks joined end to end by breakable hinges and
// hinged to the world at both ends, with loads dropped on the first lanes so that part of it
// breaks. Shared by the determinism tests and the step benchmark (which builds the same scene in
// plain Bullet); everything is made in one fixed order.
#include "Platform/PhysicsKit/Joint.h"
#include "Platform/PhysicsKit/Physics.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace deck
{
constexpr int kLanes = 10;
constexpr int kPlanks = 30;
constexpr int kLoads = 50;
constexpr float kLaneSpacing = 1.5f;
constexpr float kDeckHeight = 10.0f;
constexpr PhysicsKit::Vec3 kPlankHalf{0.5f, 0.1f, 0.5f};
constexpr PhysicsKit::Vec3 kLoadHalf{0.3f, 0.3f, 0.3f};
constexpr float kPlankDensity = 50.0f;
// A plank of 1 x 0.2 x 1 m has 0.2 cubic metres and so 10 kg; a load of 0.6 m a side has 0.216 and
// so 86.4 kg.
constexpr float kLoadDensity = 400.0f;
constexpr float kBreakForce = 6000.0f;
constexpr float kStep = 1.0f / 60.0f;
constexpr int kSolverIterations = 4;
constexpr float kFriction = 0.5f;

// A hinge frame turning about world z, as the kit's revolute joints turn about their x axis.
inline PhysicsKit::Quat HingeAxisAlongZ()
{
    // Half of -90 degrees: turning x by -90 degrees about y gives +z, which runs across the lanes.
    const float half = -0.25f * 3.14159265f;
    return {0.0f, std::sin(half), 0.0f, std::cos(half)};
}

inline PhysicsKit::Vec3 PlankCentre(int lane, int plank)
{
    return {float(plank) * 2.0f * kPlankHalf.x, kDeckHeight, float(lane) * kLaneSpacing};
}

inline PhysicsKit::Vec3 LoadCentre(int load)
{
    // Loads fall on lanes 0 to 4, ten to a lane, over planks 8 to 17. Load 7 is on lane 2 over
    // plank 9, at x = 9 + 0.1, y = 10 + 1 + 0.7 and z = 3. Neighbours in a lane start at least 0.9
    // m apart, so boxes 0.6 m wide do not overlap at the start.
    const int lane = load % 5;
    const int along = 8 + (load / 5) * 1;
    return {float(along) * 2.0f * kPlankHalf.x + 0.1f * float(load % 3), kDeckHeight + 1.0f + 0.7f * float(load % 2),
            float(lane) * kLaneSpacing};
}

// The lists hold plain pointers and there is no destructor, so the objects are let go by calling
// Release.
struct KitDeck
{
    std::vector<PhysicsKit::RigidDynamic*> bodies;
    std::vector<PhysicsKit::RevoluteJoint*> hinges;

    void Build(PhysicsKit::Physics& physics, PhysicsKit::Scene& scene, PhysicsKit::Material* material)
    {
        const PhysicsKit::Quat axis = HingeAxisAlongZ();
        for (int lane = 0; lane < kLanes; ++lane)
        {
            PhysicsKit::RigidDynamic* previous = nullptr;
            for (int plank = 0; plank < kPlanks; ++plank)
            {
                PhysicsKit::RigidDynamic* body = physics.createRigidDynamic({{}, PlankCentre(lane, plank)});
                body->createShape(PhysicsKit::Geometry::Box(kPlankHalf), material);
                PhysicsKit::RigidBodyExt::updateMassAndInertia(*body, kPlankDensity);
                body->setSolverIterationCounts(kSolverIterations);
                body->setAngularDamping(0.0f);
                scene.addActor(*body);
                bodies.push_back(body);
                // Frames local to a plank, at its two edges. Plank 3's right edge and plank 4's
                // left edge are both at x = 3.5, so each hinge starts closed, with no error to
                // correct.
                const PhysicsKit::Transform left{axis, {-kPlankHalf.x, 0.0f, 0.0f}};
                const PhysicsKit::Transform right{axis, {kPlankHalf.x, 0.0f, 0.0f}};
                PhysicsKit::RevoluteJoint* hinge = nullptr;
                if (previous == nullptr)
                {
                    // With no actor on the first side the frame is in world space: x = -0.5 for
                    // plank 0, where the plank's own left frame also lies.
                    const PhysicsKit::Vec3 c = PlankCentre(lane, plank);
                    hinge = PhysicsKit::CreateRevoluteJoint(physics, nullptr, {axis, {c.x - kPlankHalf.x, c.y, c.z}}, body, left);
                }
                else
                {
                    hinge = PhysicsKit::CreateRevoluteJoint(physics, previous, right, body, left);
                }
                // The torque limit is the largest float, so in effect only force breaks a hinge.
                hinge->setBreakForce(kBreakForce, 3.4028235e38f);
                hinges.push_back(hinge);
                previous = body;
            }
            const PhysicsKit::Vec3 c = PlankCentre(lane, kPlanks - 1);
            // Closes the lane at x = 29.5, with the world now as the second actor. A lane thus has
            // 31 hinges for its 30 planks.
            PhysicsKit::RevoluteJoint* end = PhysicsKit::CreateRevoluteJoint(
                physics, previous, {axis, {kPlankHalf.x, 0.0f, 0.0f}}, nullptr, {axis, {c.x + kPlankHalf.x, c.y, c.z}});
            end->setBreakForce(kBreakForce, 3.4028235e38f);
            hinges.push_back(end);
        }
        for (int load = 0; load < kLoads; ++load)
        {
            PhysicsKit::RigidDynamic* body = physics.createRigidDynamic({{}, LoadCentre(load)});
            body->createShape(PhysicsKit::Geometry::Box(kLoadHalf), material);
            PhysicsKit::RigidBodyExt::updateMassAndInertia(*body, kLoadDensity);
            body->setSolverIterationCounts(kSolverIterations);
            body->setAngularDamping(0.0f);
            scene.addActor(*body);
            bodies.push_back(body);
        }
    }

    int Broken() const
    {
        int broken = 0;
        for (const PhysicsKit::RevoluteJoint* hinge : hinges)
            broken += (hinge->getConstraintFlags() & PhysicsKit::kConstraintBroken) != 0 ? 1 : 0;
        return broken;
    }

    // FNV-1a over every body's pose and velocities, in creation order, and the broken flags.
    uint64_t Hash() const
    {
        uint64_t hash = 1469598103934665603ull;
        // Takes raw bytes, so a change in the last bit of one float, or -0 in place of 0, alters
        // the hash. Nothing is rounded.
        auto mix = [&hash](const void* data, size_t size) {
            const uint8_t* bytes = static_cast<const uint8_t*>(data);
            for (size_t i = 0; i < size; ++i)
                hash = (hash ^ bytes[i]) * 1099511628211ull;
        };
        for (const PhysicsKit::RigidDynamic* body : bodies)
        {
            const PhysicsKit::Transform pose = body->getGlobalPose();
            const PhysicsKit::Vec3 linear = body->getLinearVelocity();
            const PhysicsKit::Vec3 angular = body->getAngularVelocity();
            mix(&pose, sizeof(pose));
            mix(&linear, sizeof(linear));
            mix(&angular, sizeof(angular));
        }
        for (const PhysicsKit::RevoluteJoint* hinge : hinges)
        {
            const uint32_t flags = hinge->getConstraintFlags();
            mix(&flags, sizeof(flags));
        }
        return hash;
    }

    // Hinges go before bodies, so no joint outlives the actors it names. The emptied lists make a
    // second call harmless and let Build start afresh.
    void Release()
    {
        for (PhysicsKit::RevoluteJoint* hinge : hinges)
            hinge->release();
        for (PhysicsKit::RigidDynamic* body : bodies)
            body->release();
        hinges.clear();
        bodies.clear();
    }
};
} // namespace deck
