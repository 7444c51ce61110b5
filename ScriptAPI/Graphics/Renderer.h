#pragma once

#include "ScriptAPI/Core/Interop/BoundMember.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/Material.h"
#include "ScriptAPI/Graphics/Mesh.h"
#include "ScriptAPI/Math/Bounds.h"
#include "ScriptAPI/Math/Matrix4x4.h"
#include "ScriptAPI/Math/Vector4.h"

// MirelEngine.Renderer: the script side of the engine's renderers, the base of every drawable
// component. No managed field: the switch, the material slots, the bounds, the lightmap placement
// and the static-batch state are the native renderer's, and each member is one internal call (the
// native side raises NullReferenceException for a null or destroyed renderer). The shared
// materials are the slots as they are; the materials are the renderer's own instances of them,
// made on the first read, so that changing them changes this renderer alone. Main thread, like
// every script.
namespace MirelEngine
{

namespace Rendering
{
enum class ShadowCastingMode : int32_t
{
    Off = 0,
    On = 1,
    TwoSided = 2,
    ShadowsOnly = 3,
};
MIREL_ENUM(ShadowCastingMode, "MirelEngine.Rendering", "ShadowCastingMode")
MIREL_ENUM_VALUES(ShadowCastingMode, {"Off", ShadowCastingMode::Off}, {"On", ShadowCastingMode::On},
                  {"TwoSided", ShadowCastingMode::TwoSided}, {"ShadowsOnly", ShadowCastingMode::ShadowsOnly})
} // namespace Rendering

class Renderer : public Component
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Renderer, Component, "MirelEngine", "Renderer")
    Renderer() {}
    using MaterialArray = Material::MaterialArray;

    bool get_enabled() { return s_GetEnabled(this) != 0; }
    void set_enabled(bool value) { s_SetEnabled(this, value ? 1 : 0); }
    void set_shadowCastingMode(Rendering::ShadowCastingMode value) { s_SetShadowCastingMode(this, int32_t(value)); }
    void set_receiveShadows(bool value) { s_SetReceiveShadows(this, value ? 1 : 0); }
    MIREL_METHOD(get_enabled)
    MIREL_METHOD(set_enabled)
    MIREL_METHOD(set_shadowCastingMode)
    MIREL_METHOD(set_receiveShadows)

    // The renderer's own instance of the first slot's material, made on the first read (a renderer
    // without slots gets one holding an instance of the default material); setting it sets the
    // first slot, making one when there were none.
    Ref<Material> get_material() { return Ref<Material>::FromObject(s_GetMaterial(this)); }
    void set_material(Ref<Material> value) { s_SetMaterial(this, value.Get()); }
    // The first slot as it is; null without slots.
    Ref<Material> get_sharedMaterial() { return Ref<Material>::FromObject(s_GetSharedMaterial(this)); }
    void set_sharedMaterial(Ref<Material> value) { s_SetSharedMaterial(this, value.Get()); }
    // Every slot as the renderer's own instance; an empty array without slots.
    Ref<MaterialArray> get_materials() { return Ref<MaterialArray>::FromObject(s_GetMaterials(this)); }
    // The slots become the array's elements; a null array raises NullReferenceException.
    void set_materials(Ref<MaterialArray> value) { s_SetMaterials(this, value.Get()); }
    // The slots as they are, null where one is empty.
    Ref<MaterialArray> get_sharedMaterials() { return Ref<MaterialArray>::FromObject(s_GetSharedMaterials(this)); }
    void set_sharedMaterials(Ref<MaterialArray> value) { s_SetSharedMaterials(this, value.Get()); }
    MIREL_METHOD(get_material)
    MIREL_METHOD(set_material)
    MIREL_METHOD(get_sharedMaterial)
    MIREL_METHOD(set_sharedMaterial)
    MIREL_METHOD(get_materials)
    MIREL_METHOD(set_materials)
    MIREL_METHOD(get_sharedMaterials)
    MIREL_METHOD(set_sharedMaterials)

    // The world box of the game object's first renderer; the zero box when it has no extent.
    Bounds get_bounds()
    {
        Bounds out{};
        s_GetBounds(this, BindingOf<Mirel::ScriptRuntime::BindingBounds>(out));
        return out;
    }
    MIREL_METHOD(get_bounds)

    // The baked lightmap the renderer uses: -1 for none; a value outside -1..65535 is logged and
    // stored as none.
    int32_t get_lightmapIndex() { return s_GetLightmapIndex(this); }
    void set_lightmapIndex(int32_t value) { s_SetLightmapIndex(this, value); }
    Vector4 get_lightmapScaleOffset()
    {
        Vector4 out{};
        s_GetLightmapScaleOffset(this, BindingOf<Mirel::ScriptRuntime::BindingVector4>(out));
        return out;
    }
    void set_lightmapScaleOffset(const Vector4& value)
    {
        const Vector4 in = value;
        s_SetLightmapScaleOffset(this, BindingOf<Mirel::ScriptRuntime::BindingVector4>(in));
    }
    Vector4 get_realtimeLightmapScaleOffset()
    {
        Vector4 out{};
        s_GetRealtimeLightmapScaleOffset(this, BindingOf<Mirel::ScriptRuntime::BindingVector4>(out));
        return out;
    }
    MIREL_METHOD(get_lightmapIndex)
    MIREL_METHOD(set_lightmapIndex)
    MIREL_METHOD(get_lightmapScaleOffset)
    MIREL_METHOD(set_lightmapScaleOffset)
    MIREL_METHOD(get_realtimeLightmapScaleOffset)

    int32_t get_sortingLayerID() { return s_GetSortingLayerID(this); }
    int32_t get_sortingOrder() { return s_GetSortingOrder(this); }
    Matrix4x4 get_worldToLocalMatrix()
    {
        Matrix4x4 out{};
        s_GetWorldToLocalMatrix(this, BindingOf<Mirel::ScriptRuntime::BindingMatrix4x4>(out));
        return out;
    }
    MIREL_METHOD(get_sortingLayerID)
    MIREL_METHOD(get_sortingOrder)
    MIREL_METHOD(get_worldToLocalMatrix)

    bool get_isPartOfStaticBatch() { return s_GetIsPartOfStaticBatch(this) != 0; }
    int32_t get_staticBatchIndex() { return s_GetStaticBatchIndex(this); }
    // Grows the slots to hold the index, then sets its sub-mesh.
    void SetSubsetIndex(int32_t index, int32_t subset) { s_SetSubsetIndex(this, index, subset); }
    void set_staticBatchRootTransform(Ref<Transform> value) { s_SetStaticBatchRootTransform(this, value.Get()); }
    MIREL_METHOD(get_isPartOfStaticBatch)
    MIREL_METHOD(get_staticBatchIndex)
    MIREL_METHOD(SetSubsetIndex)
    MIREL_METHOD(set_staticBatchRootTransform)

private:
    using O = System::Object;
    using A = System::Array;
    using V4 = Mirel::ScriptRuntime::BindingVector4;

public:
    MIREL_BOUND_MEMBER(s_GetEnabled, int32_t(O*), "MirelEngine.Renderer::get_enabled()");
    MIREL_BOUND_MEMBER(s_SetEnabled, void(O*, int32_t), "MirelEngine.Renderer::set_enabled(System.Boolean)");
    MIREL_BOUND_MEMBER(s_SetShadowCastingMode, void(O*, int32_t),
                       "MirelEngine.Renderer::set_shadowCastingMode(MirelEngine.Rendering.ShadowCastingMode)");
    MIREL_BOUND_MEMBER(s_SetReceiveShadows, void(O*, int32_t), "MirelEngine.Renderer::set_receiveShadows(System.Boolean)");
    MIREL_BOUND_MEMBER(s_GetMaterial, O*(O*), "MirelEngine.Renderer::get_material()");
    MIREL_BOUND_MEMBER(s_SetMaterial, void(O*, O*), "MirelEngine.Renderer::set_material(MirelEngine.Material)");
    MIREL_BOUND_MEMBER(s_GetSharedMaterial, O*(O*), "MirelEngine.Renderer::get_sharedMaterial()");
    MIREL_BOUND_MEMBER(s_SetSharedMaterial, void(O*, O*), "MirelEngine.Renderer::set_sharedMaterial(MirelEngine.Material)");
    MIREL_BOUND_MEMBER(s_GetMaterials, A*(O*), "MirelEngine.Renderer::get_materials()");
    MIREL_BOUND_MEMBER(s_SetMaterials, void(O*, A*), "MirelEngine.Renderer::set_materials(MirelEngine.Material[])");
    MIREL_BOUND_MEMBER(s_GetSharedMaterials, A*(O*), "MirelEngine.Renderer::get_sharedMaterials()");
    MIREL_BOUND_MEMBER(s_SetSharedMaterials, void(O*, A*),
                       "MirelEngine.Renderer::set_sharedMaterials(MirelEngine.Material[])");
    MIREL_BOUND_MEMBER(s_GetBounds, void(O*, Mirel::ScriptRuntime::BindingBounds*),
                       "MirelEngine.Renderer::INTERNAL_get_bounds(MirelEngine.Bounds&)");
    MIREL_BOUND_MEMBER(s_GetLightmapIndex, int32_t(O*), "MirelEngine.Renderer::get_lightmapIndex()");
    MIREL_BOUND_MEMBER(s_SetLightmapIndex, void(O*, int32_t), "MirelEngine.Renderer::set_lightmapIndex(System.Int32)");
    MIREL_BOUND_MEMBER(s_GetLightmapScaleOffset, void(O*, V4*),
                       "MirelEngine.Renderer::INTERNAL_get_lightmapScaleOffset(MirelEngine.Vector4&)");
    MIREL_BOUND_MEMBER(s_SetLightmapScaleOffset, void(O*, const V4*),
                       "MirelEngine.Renderer::INTERNAL_set_lightmapScaleOffset(MirelEngine.Vector4&)");
    MIREL_BOUND_MEMBER(s_GetRealtimeLightmapScaleOffset, void(O*, V4*),
                       "MirelEngine.Renderer::INTERNAL_get_realtimeLightmapScaleOffset(MirelEngine.Vector4&)");
    MIREL_BOUND_MEMBER(s_GetSortingLayerID, int32_t(O*), "MirelEngine.Renderer::get_sortingLayerID()");
    MIREL_BOUND_MEMBER(s_GetSortingOrder, int32_t(O*), "MirelEngine.Renderer::get_sortingOrder()");
    MIREL_BOUND_MEMBER(s_GetWorldToLocalMatrix, void(O*, Mirel::ScriptRuntime::BindingMatrix4x4*),
                       "MirelEngine.Renderer::INTERNAL_get_worldToLocalMatrix(MirelEngine.Matrix4x4&)");
    MIREL_BOUND_MEMBER(s_GetIsPartOfStaticBatch, int32_t(O*), "MirelEngine.Renderer::get_isPartOfStaticBatch()");
    MIREL_BOUND_MEMBER(s_GetStaticBatchIndex, int32_t(O*), "MirelEngine.Renderer::get_staticBatchIndex()");
    MIREL_BOUND_MEMBER(s_SetSubsetIndex, void(O*, int32_t, int32_t),
                       "MirelEngine.Renderer::SetSubsetIndex(System.Int32,System.Int32)");
    MIREL_BOUND_MEMBER(s_SetStaticBatchRootTransform, void(O*, O*),
                       "MirelEngine.Renderer::set_staticBatchRootTransform(MirelEngine.Transform)");
};

// MirelEngine.MeshRenderer: the renderer that draws its game object's mesh (the mesh filter hands
// it the mesh). Everything scripts reach of it so far is the renderer's.
class MeshRenderer : public Renderer
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(MeshRenderer, Renderer, "MirelEngine", "MeshRenderer")
    MeshRenderer() {}

    // A mesh of as many vertices whose channels are drawn in place of the filter's mesh's; null
    // for none (setting a destroyed mesh clears it).
    Ref<Mesh> get_additionalVertexStreams()
    {
        return Ref<Mesh>::FromObject(s_GetAdditionalVertexStreams(this));
    }
    void set_additionalVertexStreams(Ref<Mesh> value) { s_SetAdditionalVertexStreams(this, value.Get()); }
    MIREL_METHOD(get_additionalVertexStreams)
    MIREL_METHOD(set_additionalVertexStreams)

    MIREL_BOUND_MEMBER(s_GetAdditionalVertexStreams, System::Object*(System::Object*),
                       "MirelEngine.MeshRenderer::get_additionalVertexStreams()");
    MIREL_BOUND_MEMBER(s_SetAdditionalVertexStreams, void(System::Object*, System::Object*),
                       "MirelEngine.MeshRenderer::set_additionalVertexStreams(MirelEngine.Mesh)");
};

} // namespace MirelEngine
