#pragma once

#include "Runtime/Modules/IPhysics.h"

// The physics module's face to the rest of the engine, and the converter of collision records for scripts.

class RuntimeCallbackRegistry;
struct CollisionRecord;

// Turns a collision record, as one receiver sees it, into the managed collision record. The
// managed objects are the scripting bridge's business, and the bridge sits above this module, so
// the bridge installs its converter here when it registers its physics calls; without one a
// collision message carries no record. Main thread.
using CollisionScriptObjectConverter = void* (*)(const CollisionRecord& record);
void SetCollisionScriptObjectConverter(CollisionScriptObjectConverter converter);
CollisionScriptObjectConverter GetCollisionScriptObjectConverter();

// The physics module's face to the rest of the engine: rigid-body state for networking and audio,
// gravity, the capsule primitive's height, the managed collision records, and the kit meshes that
// collision needs (cooked from engine meshes, read back from cooked bytes, height fields). One
// exists from start-up to shut-down, published in the physics module's slot. It holds nothing of
// its own: the kit objects it reaches start and stop with the physics manager's class, and every
// operation does nothing (or answers null) while they are absent.
class PhysicsModule final : public IPhysics
{
public:
    void SetRigidbodyState(Rigidbody& body, const RigidbodyState& state) override;
    void GetRigidbodyState(Rigidbody& body, RigidbodyState& state) override;
    Vector3f GetRigidbodyVelocity(Rigidbody& body) override;
    Vector3f GetComponentBodyVelocity(Component& component) override;
    Vector3f GetGravity() override;
    void SetCapsuleHeight(CapsuleCollider& capsule, float height) override;
    void* CreateCollisionScriptObject(void* nativeCollision) override;
    int32_t GetColliderMaterial(Collider& collider) override;
    int32_t GetMeshColliderMesh(MeshCollider& collider) override;
    void* CreateCollisionMesh(Mesh& mesh, bool convex, const Matrix4x4f& transform, int flags) override;
    void CookCollisionMesh(Mesh& mesh, bool convex, int32_t cookingValue, dynamic_array<uint8_t>& out) override;
    void UpdateClothVertices(void* cloth, const void* vertices, const void* normals, const void* tangents,
                             uint32_t vertexCount, bool followUp) override;
    void ReleaseHeightField(void* heightField) override;
    void* CreateHeightField(const void* description) override;
    void ReleaseTriangleMesh(void* mesh) override;
    void ReleaseConvexMesh(void* mesh) override;
    void* CreateMeshFromCookedData(bool convex, const void* bytes, size_t byteCount) override;
    void FreeMemory(void* block) override;
};

// Registers the module's start-up (make the one PhysicsModule under the physics label and publish
// it) and shut-down (destroy it and clear the slot).
void PhysicsModuleCreate(RuntimeCallbackRegistry& registry);
