/*
 * Holds a triangle and a convex collision shape for one mesh as opaque pointers that are created
 * and released through the physics module. The getters and Prebuild fill a null slot by way of
 * Cook, AdoptBaked replaces a slot's content, and Release hands both back. With no physics module,
 * cooking yields null and releasing merely clears the pointers.
 */
#include "Runtime/Filters/Mesh/MeshPhysicsShapes.h"

#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Modules/IPhysics.h"
#include "Runtime/Modules/ModuleInterfaces.h"

namespace
{
// Flags 0: the vertices are cooked as the mesh holds them.
constexpr int kCookUntransformed = 0;
} // namespace

// Overwrites the pointers without handing anything back, so shapes still held must go through
// Release first.
void MeshPhysicsShapes::Reset()
{
    *this = MeshPhysicsShapes();
}

void MeshPhysicsShapes::Release()
{
    IPhysics* physics = GetPhysicsModule();
    // A module that shut down took its shapes with it; handing them back would free them twice.
    if (physics != nullptr && m_TriangleMesh != nullptr)
        physics->ReleaseTriangleMesh(m_TriangleMesh);
    m_TriangleMesh = nullptr;
    if (physics != nullptr && m_ConvexMesh != nullptr)
        physics->ReleaseConvexMesh(m_ConvexMesh);
    m_ConvexMesh = nullptr;
}

void MeshPhysicsShapes::MarkChanged()
{
    // With no shape built there is nothing stale: a later cook reads the mesh as it then is.
    if (m_TriangleMesh != nullptr || m_ConvexMesh != nullptr)
        m_Changed = true;
}

void* MeshPhysicsShapes::Cook(Mesh& mesh, ShapeKind kind)
{
    IPhysics* physics = GetPhysicsModule();
    if (physics == nullptr)
        return nullptr;
    return physics->CreateCollisionMesh(mesh, kind == kConvexMesh, Matrix4x4f::Identity(), kCookUntransformed);
}

void* MeshPhysicsShapes::GetTriangleMesh(Mesh& mesh)
{
    // A cook that returned null leaves the slot null, so the next call tries again.
    if (m_TriangleMesh == nullptr)
        m_TriangleMesh = Cook(mesh, kTriangleMesh);
    return m_TriangleMesh;
}

void* MeshPhysicsShapes::GetConvexMesh(Mesh& mesh)
{
    if (m_ConvexMesh == nullptr)
        m_ConvexMesh = Cook(mesh, kConvexMesh);
    return m_ConvexMesh;
}

void MeshPhysicsShapes::AdoptBaked(ShapeKind kind, void* shape)
{
    void*& slot = kind == kConvexMesh ? m_ConvexMesh : m_TriangleMesh;
    IPhysics* physics = GetPhysicsModule();
    if (slot != nullptr && physics != nullptr)
    {
        if (kind == kConvexMesh)
            physics->ReleaseConvexMesh(slot);
        else
            physics->ReleaseTriangleMesh(slot);
    }
    slot = shape;
}

void MeshPhysicsShapes::Prebuild(Mesh& mesh, int32_t usageFlags)
{
    // Flags of 6 cook both shapes, 4 the triangle mesh alone; a slot already filled, for instance
    // by AdoptBaked, is kept.
    if ((usageFlags & Mesh::kBakeTriangleMesh) && m_TriangleMesh == nullptr)
        m_TriangleMesh = Cook(mesh, kTriangleMesh);
    if ((usageFlags & Mesh::kBakeConvexMesh) && m_ConvexMesh == nullptr)
        m_ConvexMesh = Cook(mesh, kConvexMesh);
}
