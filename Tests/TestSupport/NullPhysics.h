/*
 * Implements the physics interface with stubs, so a test double derived from it overrides just the
 * operations it wants to observe. Calls that return a value give zero vectors, zero ids or null
 * pointers, and the rest have no effect apart from emptying the cooked mesh output. No state is
 * kept, so the order of calls does not matter.
 */
#pragma once

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Modules/IPhysics.h"

// A physics module that does nothing and answers the neutral value everywhere: the base of test
// doubles that record the few operations a test is about.
class NullPhysics : public IPhysics
{
public:
    void SetRigidbodyState(Rigidbody&, const RigidbodyState&) override {}
    // The state argument is left untouched, so a caller reads back whatever it put there.
    void GetRigidbodyState(Rigidbody&, RigidbodyState&) override {}
    Vector3f GetRigidbodyVelocity(Rigidbody&) override { return Vector3f(0.0f, 0.0f, 0.0f); }
    Vector3f GetComponentBodyVelocity(Component&) override { return Vector3f(0.0f, 0.0f, 0.0f); }
    Vector3f GetGravity() override { return Vector3f(0.0f, 0.0f, 0.0f); }
    void SetCapsuleHeight(CapsuleCollider&, float) override {}
    void* CreateCollisionScriptObject(void*) override { return nullptr; }
    int32_t GetColliderMaterial(Collider&) override { return 0; }
    int32_t GetMeshColliderMesh(MeshCollider&) override { return 0; }
    void* CreateCollisionMesh(Mesh&, bool, const Matrix4x4f&, int) override { return nullptr; }
    // Clearing drops bytes left from an earlier use, so the caller sees an empty result.
    void CookCollisionMesh(Mesh&, bool, int32_t, dynamic_array<uint8_t>& out) override { out.clear(); }
    void UpdateClothVertices(void*, const void*, const void*, const void*, uint32_t, bool) override {}
    void ReleaseHeightField(void*) override {}
    void* CreateHeightField(const void*) override { return nullptr; }
    void ReleaseTriangleMesh(void*) override {}
    void ReleaseConvexMesh(void*) override {}
    void* CreateMeshFromCookedData(bool, const void*, size_t) override { return nullptr; }
    void FreeMemory(void*) override {}

protected:
    // Protected, so that only a derived double can be created and destroyed.
    ~NullPhysics() = default;
};
