#pragma once

#include <cstddef>
#include <cstdint>

// The 3D physics module's interface as the rest of the engine reaches it, and the rigid-body state record.

class CapsuleCollider;
class Collider;
class Component;
class Mesh;
class MeshCollider;
class Matrix4x4f;
class Rigidbody;
struct Vector3f;
template <class T>
class dynamic_array;

// A body's pose and motion as other modules copy it: position, rotation (x, y, z, w), velocity and
// angular velocity, laid out like the engine's vector and quaternion values.
struct RigidbodyState
{
    float position[3];
    float rotation[4];
    float velocity[3];
    float angularVelocity[3];
};

// The 3D physics module as the rest of the engine reaches it through its slot (GetPhysicsModule;
// null when the module is absent, and every caller then takes its path without it: collision
// messages carry no argument, meshes cook nothing). Meshes and height fields are opaque handles of
// the physics kit, owned by whoever made them and released through this interface.
// Main thread, except that cooking may run on the loading thread for a mesh that is not handed
// over yet.
class IPhysics
{
public:
    virtual void SetRigidbodyState(Rigidbody& body, const RigidbodyState& state) = 0;
    virtual void GetRigidbodyState(Rigidbody& body, RigidbodyState& state) = 0;
    virtual Vector3f GetRigidbodyVelocity(Rigidbody& body) = 0;
    // The velocity of a component that is a rigid body, for libraries that cannot name the body's
    // class; zero for any other component.
    virtual Vector3f GetComponentBodyVelocity(Component& component) = 0;
    virtual Vector3f GetGravity() = 0;
    virtual void SetCapsuleHeight(CapsuleCollider& capsule, float height) = 0;
    // A new managed MirelEngine.Collision for the native collision record, or null.
    virtual void* CreateCollisionScriptObject(void* nativeCollision) = 0;
    // The instance ids the collider's material and the mesh collider's mesh references hold.
    virtual int32_t GetColliderMaterial(Collider& collider) = 0;
    virtual int32_t GetMeshColliderMesh(MeshCollider& collider) = 0;

    // Cooks a collision mesh from the mesh's positions and triangles: a convex mesh when convex is
    // true, a triangle mesh otherwise. With flags other than 0 the vertices are taken through the
    // matrix's linear part first, and flag 4 turns the triangles' winding. Null when cooking fails.
    virtual void* CreateCollisionMesh(Mesh& mesh, bool convex, const Matrix4x4f& transform, int flags) = 0;
    // The cooked bytes of the mesh with the cooker's first parameter set to the cooking value for
    // the pass; the array is emptied when cooking fails.
    virtual void CookCollisionMesh(Mesh& mesh, bool convex, int32_t cookingValue, dynamic_array<uint8_t>& out) = 0;
    // Hands a skinned mesh's vertex output to a cloth component (none is registered here).
    virtual void UpdateClothVertices(void* cloth, const void* vertices, const void* normals, const void* tangents,
                                     uint32_t vertexCount, bool followUp) = 0;
    virtual void ReleaseHeightField(void* heightField) = 0;
    // A kit height field from a kit height-field description, or null.
    virtual void* CreateHeightField(const void* description) = 0;
    virtual void ReleaseTriangleMesh(void* mesh) = 0;
    virtual void ReleaseConvexMesh(void* mesh) = 0;
    // A collision mesh from cooked bytes (convex when the flag is set, else a triangle mesh); the
    // bytes are read, not kept. Null when they are damaged or not cooked bytes of that kind.
    virtual void* CreateMeshFromCookedData(bool convex, const void* bytes, size_t byteCount) = 0;
    // Frees a block of the engine's default allocator; null does nothing.
    virtual void FreeMemory(void* block) = 0;

protected:
    ~IPhysics() = default;
};
