#pragma once

#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Graphics/Mesh.h"

// MirelEngine.MeshFilter: the script side of the component holding a game object's mesh. mesh is
// the filter's own instance, a copy of the shared mesh made on the first read and put in its
// place; sharedMesh is the mesh as referenced. No managed field; the native side raises
// NullReferenceException for a null or destroyed receiver. Main thread, like every script.
namespace MirelEngine
{

class MeshFilter : public Component
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(MeshFilter, Component, "MirelEngine", "MeshFilter")
    MeshFilter() {}

    // Null without a mesh.
    Ref<Mesh> get_mesh() { return Ref<Mesh>::FromObject(s_GetMesh(this)); }
    Ref<Mesh> get_sharedMesh() { return Ref<Mesh>::FromObject(s_GetSharedMesh(this)); }
    void set_sharedMesh(Ref<Mesh> value) { s_SetSharedMesh(this, value.Get()); }
    MIREL_METHOD(get_mesh)
    MIREL_METHOD(get_sharedMesh)
    MIREL_METHOD(set_sharedMesh)

private:
    using O = System::Object;

public:
    MIREL_BOUND_MEMBER(s_GetMesh, O*(O*), "MirelEngine.MeshFilter::get_mesh()");
    MIREL_BOUND_MEMBER(s_GetSharedMesh, O*(O*), "MirelEngine.MeshFilter::get_sharedMesh()");
    MIREL_BOUND_MEMBER(s_SetSharedMesh, void(O*, O*), "MirelEngine.MeshFilter::set_sharedMesh(MirelEngine.Mesh)");
};

} // namespace MirelEngine
