#pragma once

#include "ScriptAPI/Core/BoundMember.h"
#include "ScriptAPI/Graphics/Mesh.h"
#include "ScriptAPI/Graphics/Renderer.h"

// MirelEngine.SkinnedMeshRenderer: the script side of the engine's skinned mesh renderer, which
// draws its mesh deformed by blend-shape weights and bones. No managed field: the mesh and the
// weights are the native renderer's, each member one internal call. A weight never set reads as 0,
// as does any index past the mesh's blend shapes; setting one outside them is logged and changes
// nothing. Main thread, like every script.
namespace MirelEngine
{

class SkinnedMeshRenderer : public Renderer
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(SkinnedMeshRenderer, Renderer, "MirelEngine", "SkinnedMeshRenderer")
    SkinnedMeshRenderer() {}

    Ref<Mesh> get_sharedMesh() { return Ref<Mesh>::FromObject(s_GetSharedMesh(this)); }
    void set_sharedMesh(Ref<Mesh> value) { s_SetSharedMesh(this, value.Get()); }
    MIREL_METHOD(get_sharedMesh)
    MIREL_METHOD(set_sharedMesh)

    float GetBlendShapeWeight(int32_t index) { return s_GetBlendShapeWeight(this, index); }
    void SetBlendShapeWeight(int32_t index, float value) { s_SetBlendShapeWeight(this, index, value); }
    MIREL_METHOD(GetBlendShapeWeight)
    MIREL_METHOD(SetBlendShapeWeight)

private:
    using O = System::Object;

public:
    MIREL_BOUND_MEMBER(s_GetSharedMesh, O*(O*), "MirelEngine.SkinnedMeshRenderer::get_sharedMesh()");
    MIREL_BOUND_MEMBER(s_SetSharedMesh, void(O*, O*), "MirelEngine.SkinnedMeshRenderer::set_sharedMesh(MirelEngine.Mesh)");
    MIREL_BOUND_MEMBER(s_GetBlendShapeWeight, float(O*, int32_t),
                       "MirelEngine.SkinnedMeshRenderer::GetBlendShapeWeight(System.Int32)");
    MIREL_BOUND_MEMBER(s_SetBlendShapeWeight, void(O*, int32_t, float),
                       "MirelEngine.SkinnedMeshRenderer::SetBlendShapeWeight(System.Int32,System.Single)");
};

} // namespace MirelEngine
