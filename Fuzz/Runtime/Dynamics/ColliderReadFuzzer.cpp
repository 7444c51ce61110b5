// Reads the input as the stored data of a box, sphere or capsule collider or of a rigid body (first
// byte: bits 0-1 pick the kind, bit 2 the byte-swapped read, bit 3 the converting read through the
// older layout for the box ("m_Extents") and the body (version 1 with "m_FreezeRotation")), then
// copies the result onto a component of an active game object and sets it up as loading does.
// Whatever the bytes, a built shape has a geometry the kit accepts, a capsule's axis is one of the
// three, and a body's actor gets a mass in 1e-7 ... 1e9.
#include "Fuzz/FuzzTarget.h"
#include "Fuzz/Runtime/Dynamics/StoredTree.h"
#include "Platform/PhysicsKit/Physics.h"
#include "Platform/PhysicsKit/RigidActor.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/Dynamics/Colliders/BoxCollider.h"
#include "Runtime/Dynamics/Colliders/CapsuleCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/Colliders/SphereCollider.h"
#include "Tests/Runtime/Dynamics/OldColliderLayouts.h"

#include <cmath>
#include <cstdint>

namespace
{
void CheckShape(const Collider& collider)
{
    if (const PhysicsKit::Shape* shape = collider.GetShape())
        fuzz::Require(shape->getGeometry().isValid());
}

void Check(const BoxCollider& box)
{
    CheckShape(box);
}

void Check(const SphereCollider& sphere)
{
    CheckShape(sphere);
}

void Check(const CapsuleCollider& capsule)
{
    fuzz::Require(capsule.GetAxis() >= 0 && capsule.GetAxis() <= 2);
    CheckShape(capsule);
}

void Check(const Rigidbody& body)
{
    const PhysicsKit::RigidDynamic* actor = body.GetActor();
    fuzz::Require(actor != nullptr);
    fuzz::Require(actor->getMass() >= 1e-7f && actor->getMass() <= 1e9f);
}

template <class T, class Old>
void ReadAll(const uint8_t* data, size_t size, bool swapped, bool old)
{
    const dynamic_array<uint8_t> input = fuzz::CopyInput(data, size);
    const TypeTree tree = StoredTreeOf<T, Old>(old);
    for (int kind : {swapped ? 1 : 0, 2})
    {
        GameObject& gameObject = CreateGameObject("fuzz", "Transform", "BoxCollider", nullptr);
        if (T* component = ReadOntoComponent<T>(input, kind, tree, gameObject))
            Check(*component);
        DestroyObjectHighLevel(&gameObject);
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    StartPhysicsForFuzzing(argc, argv);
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
        ReadAll<BoxCollider, OldBoxCollider>(data, size, swapped, old);
        break;
    case 1:
        ReadAll<SphereCollider, SphereCollider>(data, size, swapped, false);
        break;
    case 2:
        ReadAll<CapsuleCollider, CapsuleCollider>(data, size, swapped, false);
        break;
    default:
        ReadAll<Rigidbody, OldRigidbody>(data, size, swapped, old);
        break;
    }
    return 0;
}
