#pragma once

#include "ScriptAPI/Graphics/Mesh.h"
#include "ScriptAPI/Physics/Collider.h"

// MirelEngine.MeshCollider: the script side of a collider built from a mesh: the mesh it is built
// from (null for none) and whether it is convex. No managed field; the native side raises
// NullReferenceException for a null or destroyed receiver. Main thread, like every script.
namespace MirelEngine
{

class MeshCollider : public Collider
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(MeshCollider, Collider, "MirelEngine", "MeshCollider")
    MeshCollider() {}

    Ref<Mesh> get_sharedMesh() { return Ref<Mesh>::FromObject(s_GetSharedMesh(this)); }
    // Null leaves the collider without a mesh.
    void set_sharedMesh(Ref<Mesh> value) { s_SetSharedMesh(this, value.Get()); }
    void set_convex(bool value) { s_SetConvex(this, value ? 1 : 0); }

private:
    using O = System::Object;

public:
    MIREL_BOUND_MEMBER(s_GetSharedMesh, O*(O*), "MirelEngine.MeshCollider::get_sharedMesh()");
    MIREL_BOUND_MEMBER(s_SetSharedMesh, void(O*, O*), "MirelEngine.MeshCollider::set_sharedMesh(MirelEngine.Mesh)");
    MIREL_BOUND_MEMBER(s_SetConvex, void(O*, int32_t), "MirelEngine.MeshCollider::set_convex(System.Boolean)");
};

} // namespace MirelEngine
