#pragma once

#include "ScriptAPI/Core/Interop/BoundMember.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/Mesh.h"
#include "ScriptAPI/Graphics/Renderer.h"
#include "ScriptAPI/Math/Bounds.h"

// MirelEngine.SkinnedMeshRenderer: the script side of the engine's skinned mesh renderer, which
// draws its mesh deformed by blend-shape weights and bones. No managed field: the mesh, the bones,
// the weights and the local bounds are the native renderer's, each member one internal call. A weight never set reads as 0,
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

    using TransformArray = System::TypeArrayOf<Transform>;
    // The bone transforms in the mesh's bone order, in a new array; a bone whose transform is gone
    // reads as null.
    Ref<TransformArray> get_bones() { return Ref<TransformArray>::FromObject(s_GetBones(this)); }
    // A null element leaves its bone without a transform; a null array changes nothing.
    void set_bones(Ref<TransformArray> value) { s_SetBones(this, value.Get()); }
    MIREL_METHOD(get_bones)
    MIREL_METHOD(set_bones)

    // Whether the mesh is skinned also while no camera sees the renderer's bounds.
    bool get_updateWhenOffscreen() { return s_GetUpdateWhenOffscreen(this) != 0; }
    void set_updateWhenOffscreen(bool value) { s_SetUpdateWhenOffscreen(this, value ? 1 : 0); }
    // The renderer's box in its root bone's space (its own transform's without one), which culling
    // uses from then on in place of one computed from the bones.
    void set_localBounds(const Bounds& value)
    {
        const Bounds in = value;
        s_SetLocalBounds(this, BindingOf<Mirel::ScriptRuntime::BindingBounds>(in));
    }
    MIREL_METHOD(get_updateWhenOffscreen)
    MIREL_METHOD(set_updateWhenOffscreen)
    MIREL_METHOD(set_localBounds)

    float GetBlendShapeWeight(int32_t index) { return s_GetBlendShapeWeight(this, index); }
    void SetBlendShapeWeight(int32_t index, float value) { s_SetBlendShapeWeight(this, index, value); }
    MIREL_METHOD(GetBlendShapeWeight)
    MIREL_METHOD(SetBlendShapeWeight)

private:
    using O = System::Object;
    using A = System::Array;

public:
    MIREL_BOUND_MEMBER(s_GetSharedMesh, O*(O*), "MirelEngine.SkinnedMeshRenderer::get_sharedMesh()");
    MIREL_BOUND_MEMBER(s_SetSharedMesh, void(O*, O*), "MirelEngine.SkinnedMeshRenderer::set_sharedMesh(MirelEngine.Mesh)");
    MIREL_BOUND_MEMBER(s_GetBlendShapeWeight, float(O*, int32_t),
                       "MirelEngine.SkinnedMeshRenderer::GetBlendShapeWeight(System.Int32)");
    MIREL_BOUND_MEMBER(s_SetBlendShapeWeight, void(O*, int32_t, float),
                       "MirelEngine.SkinnedMeshRenderer::SetBlendShapeWeight(System.Int32,System.Single)");
    MIREL_BOUND_MEMBER(s_GetBones, A*(O*), "MirelEngine.SkinnedMeshRenderer::get_bones()");
    MIREL_BOUND_MEMBER(s_SetBones, void(O*, A*), "MirelEngine.SkinnedMeshRenderer::set_bones(MirelEngine.Transform[])");
    MIREL_BOUND_MEMBER(s_GetUpdateWhenOffscreen, int32_t(O*), "MirelEngine.SkinnedMeshRenderer::get_updateWhenOffscreen()");
    MIREL_BOUND_MEMBER(s_SetUpdateWhenOffscreen, void(O*, int32_t),
                       "MirelEngine.SkinnedMeshRenderer::set_updateWhenOffscreen(System.Boolean)");
    MIREL_BOUND_MEMBER(s_SetLocalBounds, void(O*, const Mirel::ScriptRuntime::BindingBounds*),
                       "MirelEngine.SkinnedMeshRenderer::INTERNAL_set_localBounds(MirelEngine.Bounds&)");
};

} // namespace MirelEngine
