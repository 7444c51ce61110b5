// Reads the input as the stored data of a hinge, fixed, spring or configurable joint (first byte:
// bits 0-1 pick the kind, bit 2 the byte-swapped read, bit 3 the converting read through the older
// layout: the hinge with "minBounce" and "maxBounce", the configurable joint at version 1 with
// "SoftJointLimit_Mirel4" limits and version-1 drives), then copies the result onto a joint of an
// active body, next to a second body it may name, and sets it up as loading does. Whatever the
// bytes, what reaches the kit is what it accepts: finite, ordered limits and finite non-negative
// distances and drives.
#include "Fuzz/FuzzTarget.h"
#include "Fuzz/Runtime/Dynamics/StoredTree.h"
#include "Platform/PhysicsKit/Joint.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/Dynamics/Colliders/BoxCollider.h"
#include "Runtime/Dynamics/Joints/ConfigurableJoint.h"
#include "Runtime/Dynamics/Joints/FixedJoint.h"
#include "Runtime/Dynamics/Joints/HingeJoint.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/Joints/SpringJoint.h"
#include "Tests/Runtime/Dynamics/OldJointLayouts.h"

#include <cmath>
#include <cstdint>

namespace
{
PhysicsManager* s_Manager = nullptr;

bool Finite(const PhysicsKit::JointLimitParameters& limit)
{
    return std::isfinite(limit.restitution) && std::isfinite(limit.stiffness) && std::isfinite(limit.damping) &&
           std::isfinite(limit.contactDistance) && limit.contactDistance >= 0.0f;
}

void CheckPair(const PhysicsKit::JointAngularLimitPair& pair)
{
    fuzz::Require(Finite(pair) && std::isfinite(pair.lower) && std::isfinite(pair.upper) && pair.lower <= pair.upper);
}

void CheckBase(const Mirel::Joint& joint)
{
    const PhysicsKit::Joint* kit = joint.GetKitJoint();
    if (kit == nullptr)
        return;
    fuzz::Require(kit->userData == &joint);
    float force = 0.0f, torque = 0.0f;
    kit->getBreakForce(force, torque);
    fuzz::Require(!std::isnan(force) && !std::isnan(torque));
}

void Check(const Mirel::HingeJoint& hinge)
{
    CheckBase(hinge);
    const PhysicsKit::Joint* kit = hinge.GetKitJoint();
    if (kit == nullptr)
        return;
    if (hinge.UsesD6())
        CheckPair(static_cast<const PhysicsKit::D6Joint*>(kit)->getTwistLimit());
    else
        CheckPair(static_cast<const PhysicsKit::RevoluteJoint*>(kit)->getLimit());
}

void Check(const Mirel::FixedJoint& fixed)
{
    CheckBase(fixed);
}

void Check(const Mirel::SpringJoint& spring)
{
    CheckBase(spring);
    if (const auto* kit = static_cast<const PhysicsKit::DistanceJoint*>(spring.GetKitJoint()))
    {
        fuzz::Require(kit->getMinDistance() >= 0.0f && kit->getMaxDistance() >= 0.0f);
        fuzz::Require(std::isfinite(kit->getMinDistance()) && std::isfinite(kit->getMaxDistance()));
        fuzz::Require(kit->getTolerance() > 0.0f && std::isfinite(kit->getStiffness()));
    }
}

void Check(const Mirel::ConfigurableJoint& joint)
{
    CheckBase(joint);
    const auto* kit = static_cast<const PhysicsKit::D6Joint*>(joint.GetKitJoint());
    if (kit == nullptr)
        return;
    CheckPair(kit->getTwistLimit());
    const PhysicsKit::JointLimitCone cone = kit->getSwingLimit();
    fuzz::Require(Finite(cone) && cone.yAngle > 0.0f && cone.zAngle > 0.0f);
    fuzz::Require(Finite(kit->getLinearLimit()) && kit->getLinearLimit().value >= 0.0f);
    for (int drive = PhysicsKit::kD6DriveX; drive <= PhysicsKit::kD6DriveSlerp; ++drive)
    {
        const PhysicsKit::D6JointDrive d = kit->getDrive(PhysicsKit::D6Drive(drive));
        fuzz::Require(d.stiffness >= 0.0f && d.damping >= 0.0f && d.forceLimit >= 0.0f && std::isfinite(d.stiffness));
    }
}

template <class T, class Old>
void ReadAll(const uint8_t* data, size_t size, bool swapped, bool old)
{
    const dynamic_array<uint8_t> input = fuzz::CopyInput(data, size);
    const TypeTree tree = StoredTreeOf<T, Old>(old);
    for (int kind : {swapped ? 1 : 0, 2})
    {
        // The other body is there for a stored reference to find.
        GameObject& other = CreateGameObject("fuzz-other", "Transform", "Rigidbody", "BoxCollider", nullptr);
        GameObject& gameObject = CreateGameObject("fuzz", "Transform", "Rigidbody", "BoxCollider", nullptr);
        if (T* component = ReadOntoComponent<T>(input, kind, tree, gameObject))
        {
            Check(*component);
            // Steps with what was read: nothing the kit was given may break it.
            s_Manager->FixedUpdate();
        }
        DestroyObjectHighLevel(&gameObject);
        DestroyObjectHighLevel(&other);
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    s_Manager = &StartPhysicsForFuzzing(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t selector = 0;
    if (!fuzz::TakeLeading(data, size, selector))
        return 0;
    const bool swapped = (selector & 4) != 0;
    const bool old = (selector & 8) != 0;
    switch (selector & 3)
    {
    case 0:
        ReadAll<Mirel::HingeJoint, OldHingeJoint>(data, size, swapped, old);
        break;
    case 1:
        ReadAll<Mirel::FixedJoint, Mirel::FixedJoint>(data, size, swapped, false);
        break;
    case 2:
        ReadAll<Mirel::SpringJoint, Mirel::SpringJoint>(data, size, swapped, false);
        break;
    default:
        ReadAll<Mirel::ConfigurableJoint, OldConfigurableJoint>(data, size, swapped, old);
        break;
    }
    return 0;
}
