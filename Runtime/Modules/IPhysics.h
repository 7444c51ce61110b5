#pragma once

#include <cstddef>

class Mesh;
class Matrix4x4f;

// The 3D physics module as the rest of the engine reaches it through its slot (GetPhysicsModule;
// null when the module is absent, and every caller then takes its path without it: collision
// messages carry no argument, meshes cook nothing). Shapes are opaque handles of the physics kit.
// Main thread, except that cooking may run on the loading thread for a mesh that is not handed
// over yet.
class IPhysics
{
public:
    // A new managed MirelEngine.Collision for the native collision data, or null.
    virtual void* ConvertNativeCollisionToManaged(void* nativeCollision) = 0;

    // Cooks a collision mesh from the mesh's positions and triangles: a convex mesh when convex is
    // true, a triangle mesh otherwise, with the vertices transformed by the matrix (extra: the
    // kit's cooking flags). Null when cooking fails.
    virtual void* CreateCollisionMesh(Mesh& mesh, bool convex, const Matrix4x4f& transform, int extra) = 0;
    virtual void ReleaseConvexMesh(void* shape) = 0;
    virtual void ReleaseTriangleMesh(void* shape) = 0;
    // A collision mesh from cooked bytes (convex when the flag is 1, triangle mesh when 0); the
    // bytes are read, not kept. Null when they cannot be read.
    virtual void* CreateMeshFromCookedData(int convex, const void* bytes, size_t byteCount) = 0;

protected:
    ~IPhysics() = default;
};
