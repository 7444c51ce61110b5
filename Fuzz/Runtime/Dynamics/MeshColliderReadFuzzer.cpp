// Reads the input as the stored data of a mesh collider (first byte: bit 0 the byte-swapped read,
// bit 1 the converting read, bit 2 gives the collider the target's cube mesh afterwards, bit 3 puts
// it on a kinematic body, bit 4 makes that body non-kinematic once built), copies the result onto a
// collider of an active game object and sets it up as loading does. Whatever the bytes: a built
// shape matches the convex flag with a geometry the kit accepts, a concave shape is never a trigger
// and never sits on a non-kinematic body, and nothing the collider baked outlives it.
#include "Fuzz/FuzzTarget.h"
#include "Fuzz/Runtime/Dynamics/StoredTree.h"
#include "Platform/PhysicsKit/Physics.h"
#include "Platform/PhysicsKit/RigidActor.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectCopy.h"
#include "Runtime/Dynamics/Colliders/MeshCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Filters/Mesh/Mesh.h"

#include <cstdint>

namespace
{
Mesh* s_Cube = nullptr;
uint32_t s_MeshesAtRest = 0;

void Check(const MeshCollider& collider)
{
    const PhysicsKit::Shape* shape = collider.GetShape();
    if (shape == nullptr)
        return;
    fuzz::Require(shape->getGeometry().isValid());
    fuzz::Require((shape->getGeometryType() == PhysicsKit::kGeometryConvexMesh) == collider.GetConvex());
    if (!collider.GetConvex())
    {
        fuzz::Require((shape->getFlags() & PhysicsKit::kShapeTrigger) == 0);
        const Rigidbody* body = collider.GetAttachedRigidbody();
        fuzz::Require(body == nullptr || body->GetIsKinematic());
    }
}

void ReadAll(const dynamic_array<uint8_t>& input, uint8_t selector)
{
    const TypeTree tree = StoredTreeOf<MeshCollider, MeshCollider>(false);
    const int kind = (selector & 2) != 0 ? 2 : ((selector & 1) != 0 ? 1 : 0);
    MeshCollider loaded(kMemDefault);
    fuzz::ReadStored(loaded, input, kind, tree);
    loaded.CheckConsistency();

    GameObject& gameObject = CreateGameObject("fuzz", "Transform", nullptr);
    Rigidbody* body = nullptr;
    if ((selector & 8) != 0)
    {
        body = static_cast<Rigidbody*>(AddComponent(gameObject, Rigidbody::kClassID));
        fuzz::Require(body != nullptr);
        body->SetIsKinematic(true);
    }
    auto* collider = static_cast<MeshCollider*>(AddComponent(gameObject, MeshCollider::kClassID));
    fuzz::Require(collider != nullptr);
    dynamic_array<uint8_t> bytes;
    fuzz::Require(WriteObjectToBytes(loaded, bytes, kMemoryRoundTrip));
    fuzz::Require(ReadObjectFromBytes(*collider, bytes, kMemoryRoundTrip));
    collider->CheckConsistency();
    collider->InitializeAfterLoad(0);
    Check(*collider);
    if ((selector & 4) != 0)
    {
        collider->SetMesh(s_Cube->GetInstanceID());
        Check(*collider);
    }
    if (body != nullptr && (selector & 16) != 0)
    {
        body->SetIsKinematic(false);
        Check(*collider);
    }
    DestroyObjectHighLevel(&gameObject);
    fuzz::Require(GetPhysics()->getNbCollisionMeshes() <= s_MeshesAtRest + 2);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    fuzz::StartEngineClasses();
    fuzz::Require(GetPhysics() != nullptr);
    auto* manager = static_cast<PhysicsManager*>(ProduceObject(PhysicsManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    fuzz::Require(manager != nullptr);
    SetGlobalManager(kManagerPhysicsManager, manager);
    manager->InitializeAfterLoad(0);
    s_Cube = static_cast<Mesh*>(ProduceObject(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    Vector3f corners[8];
    for (int i = 0; i < 8; ++i)
        corners[i] = Vector3f((i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f);
    s_Cube->SetVertices(corners, 8);
    const int32_t triangles[] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                 2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    fuzz::Require(s_Cube->SetTrianglesFromScript(triangles, 36, 0));
    s_MeshesAtRest = GetPhysics()->getNbCollisionMeshes();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t selector = 0;
    if (!fuzz::TakeLeading(data, size, selector))
        return 0;
    ReadAll(fuzz::CopyInput(data, size), selector);
    return 0;
}
