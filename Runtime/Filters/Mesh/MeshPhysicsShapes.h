#pragma once

#include <cstdint>

// The physics shapes cooked from one mesh: a convex mesh and a triangle mesh.

class Mesh;

// The physics shapes built from one mesh: a convex mesh and a triangle mesh, each cooked through
// the physics module on first use (or on the loading thread when the mesh asks for it, or made
// from baked data when the mesh is read) and released when the mesh goes. Embedded in the mesh;
// main thread, except Prebuild, which runs on the loading thread before the mesh is handed over.
class MeshPhysicsShapes
{
public:
    enum ShapeKind : int
    {
        kTriangleMesh = 0,
        kConvexMesh = 1,
    };

    void Reset();
    // Releases both shapes through the physics module; nothing when it has already shut down
    // (its shapes went with it).
    void Release();
    // The mesh's vertices or indices changed: the shapes no longer match it.
    void MarkChanged();
    bool IsChanged() const { return m_Changed; }

    void* GetTriangleMesh(Mesh& mesh);
    void* GetConvexMesh(Mesh& mesh);
    void* PeekTriangleMesh() const { return m_TriangleMesh; }
    void* PeekConvexMesh() const { return m_ConvexMesh; }
    // Takes a shape made from baked data; one already held is released first.
    void AdoptBaked(ShapeKind kind, void* shape);
    // Cooks what the usage flags ask for (4 triangle mesh, 2 convex mesh) and is not built yet.
    void Prebuild(Mesh& mesh, int32_t usageFlags);

private:
    void* Cook(Mesh& mesh, ShapeKind kind);

    uint64_t m_Reserved[2] = {};
    void* m_ConvexMesh = nullptr;
    void* m_TriangleMesh = nullptr;
    bool m_Changed = false;
};
