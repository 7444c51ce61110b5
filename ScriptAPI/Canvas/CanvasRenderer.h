#pragma once

#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Core/Interop/BoundMember.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Graphics/Material.h"
#include "ScriptAPI/Graphics/Mesh.h"
#include "ScriptAPI/Graphics/Texture.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/Rect.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Math/Vector3.h"
#include "ScriptAPI/Math/Vector4.h"
#include "ScriptAPI/Text/TextGenerator.h"

#include <algorithm>

// MirelEngine.CanvasRenderer: what one UI element hands its canvas to draw: a colour, materials
// (and the pop materials of a masking element), a texture, a clipping rect and a mesh; and the
// static functions that split a list of UI vertices into one list per attribute and build it back.
// Each member is one internal call but the material-and-texture convenience; a null or destroyed
// renderer raises NullReferenceException from the native side. Main thread.
namespace MirelEngine
{

class CanvasRenderer : public Component
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(CanvasRenderer, Component, "MirelEngine", "CanvasRenderer")
    CanvasRenderer() {}
    template <class T>
    using List = System::Collections::Generic::List<T>;

    void SetColor(const Color& color)
    {
        const Color in = color;
        s_SetColor(this, BindingOf<C>(in));
    }
    Color GetColor()
    {
        Color out{};
        s_GetColor(this, BindingOf<C>(out));
        return out;
    }
    // Elements outside the rect (in canvas space) are not drawn, until DisableRectClipping.
    void EnableRectClipping(const Rect& rect)
    {
        const Rect in = rect;
        s_EnableRectClipping(this, BindingOf<R>(in));
    }
    void DisableRectClipping() { s_DisableRectClipping(this); }
    void set_hasPopInstruction(bool value) { s_SetHasPopInstruction(this, value ? 1 : 0); }
    int32_t get_materialCount() { return s_GetMaterialCount(this); }
    void set_materialCount(int32_t value) { s_SetMaterialCount(this, value); }
    void SetMaterial(Ref<Material> material, int32_t index) { s_SetMaterial(this, material.Get(), index); }
    // The material into slot 0 (making that slot when there is none; more slots stay) and the
    // texture.
    void SetMaterial(Ref<Material> material, Ref<Texture> texture)
    {
        set_materialCount(std::max(1, get_materialCount()));
        SetMaterial(material, 0);
        SetTexture(texture);
    }
    void SetTexture(Ref<Texture> texture) { s_SetTexture(this, texture.Get()); }
    void set_popMaterialCount(int32_t value) { s_SetPopMaterialCount(this, value); }
    void SetPopMaterial(Ref<Material> material, int32_t index) { s_SetPopMaterial(this, material.Get(), index); }
    void SetMesh(Ref<Mesh> mesh) { s_SetMesh(this, mesh.Get()); }
    // Drops the mesh, materials and texture.
    void Clear() { s_Clear(this); }
    // A culled element is kept but not drawn.
    bool get_cull() { return s_GetCull(this) != 0; }
    void set_cull(bool value) { s_SetCull(this, value ? 1 : 0); }
    // The element's place in its canvas's drawing order; -1 while no canvas has it.
    int32_t get_absoluteDepth() { return s_GetAbsoluteDepth(this); }
    bool get_hasMoved() { return s_GetHasMoved(this) != 0; }
    MIREL_METHOD(SetColor)
    MIREL_METHOD(GetColor)
    MIREL_METHOD(EnableRectClipping)
    MIREL_METHOD(DisableRectClipping)
    MIREL_METHOD(set_hasPopInstruction)
    MIREL_METHOD(get_materialCount)
    MIREL_METHOD(set_materialCount)
    MIREL_METHOD_SIG(SetMaterial, void (CanvasRenderer::*)(Ref<Material>, int32_t))
    MIREL_METHOD_SIG(SetMaterial, void (CanvasRenderer::*)(Ref<Material>, Ref<Texture>))
    MIREL_METHOD(SetTexture)
    MIREL_METHOD(set_popMaterialCount)
    MIREL_METHOD(SetPopMaterial)
    MIREL_METHOD(SetMesh)
    MIREL_METHOD(Clear)
    MIREL_METHOD(get_cull)
    MIREL_METHOD(set_cull)
    MIREL_METHOD(get_absoluteDepth)
    MIREL_METHOD(get_hasMoved)

    // --- Vertex streams ---
    //
    // Each output list is overwritten to exactly the count it gets (a new backing array only when
    // the old one is too short) and its version goes up once. Every list must be a list; a null
    // one raises ArgumentException "The results list cannot be null" from the native side.

    // Element i of each attribute list becomes the matching field of vertex i.
    static void SplitUIVertexStreams(Ref<List<UIVertex>> vertices, Ref<List<Vector3>> positions,
                                     Ref<List<Color32>> colors, Ref<List<Vector2>> uv0S, Ref<List<Vector2>> uv1S,
                                     Ref<List<Vector3>> normals, Ref<List<Vector4>> tangents)
    {
        s_SplitUIVertexStreams(vertices.Get(), positions.Get(), colors.Get(), uv0S.Get(), uv1S.Get(), normals.Get(),
                               tangents.Get());
    }
    // As above, and the index list becomes 0, 1, ..., count - 1.
    static void SplitUIVertexStreams(Ref<List<UIVertex>> vertices, Ref<List<Vector3>> positions,
                                     Ref<List<Color32>> colors, Ref<List<Vector2>> uv0S, Ref<List<Vector2>> uv1S,
                                     Ref<List<Vector3>> normals, Ref<List<Vector4>> tangents,
                                     Ref<List<int32_t>> indices)
    {
        SplitUIVertexStreams(vertices, positions, colors, uv0S, uv1S, normals, tangents);
        s_SplitIndicesStreams(vertices.Get(), indices.Get());
    }
    // Vertex j becomes the attributes at index j of the index list, so a shared index gives
    // duplicated vertices. An index past an attribute list raises IndexOutOfRangeException before
    // anything is written.
    static void CreateUIVertexStream(Ref<List<UIVertex>> vertices, Ref<List<Vector3>> positions,
                                     Ref<List<Color32>> colors, Ref<List<Vector2>> uv0S, Ref<List<Vector2>> uv1S,
                                     Ref<List<Vector3>> normals, Ref<List<Vector4>> tangents,
                                     Ref<List<int32_t>> indices)
    {
        s_CreateUIVertexStream(vertices.Get(), positions.Get(), colors.Get(), uv0S.Get(), uv1S.Get(), normals.Get(),
                               tangents.Get(), indices.Get());
    }
    MIREL_METHOD_SIG(SplitUIVertexStreams,
                     void (*)(Ref<List<UIVertex>>, Ref<List<Vector3>>, Ref<List<Color32>>, Ref<List<Vector2>>,
                              Ref<List<Vector2>>, Ref<List<Vector3>>, Ref<List<Vector4>>))
    MIREL_METHOD_SIG(SplitUIVertexStreams,
                     void (*)(Ref<List<UIVertex>>, Ref<List<Vector3>>, Ref<List<Color32>>, Ref<List<Vector2>>,
                              Ref<List<Vector2>>, Ref<List<Vector3>>, Ref<List<Vector4>>, Ref<List<int32_t>>))
    MIREL_METHOD(CreateUIVertexStream)

private:
    using C = Mirel::ScriptRuntime::BindingColor;
    using R = Mirel::ScriptRuntime::BindingRect;
    using O = System::Object;

public:
    MIREL_BOUND_MEMBER(s_SetColor, void(O*, const C*),
                       "MirelEngine.CanvasRenderer::INTERNAL_CALL_SetColor(MirelEngine.CanvasRenderer,MirelEngine.Color&)");
    MIREL_BOUND_MEMBER(s_GetColor, void(O*, C*),
                       "MirelEngine.CanvasRenderer::INTERNAL_CALL_GetColor(MirelEngine.CanvasRenderer,MirelEngine.Color&)");
    MIREL_BOUND_MEMBER(s_EnableRectClipping, void(O*, const R*),
                       "MirelEngine.CanvasRenderer::INTERNAL_CALL_EnableRectClipping(MirelEngine.CanvasRenderer,"
                       "MirelEngine.Rect&)");
    MIREL_BOUND_MEMBER(s_DisableRectClipping, void(O*), "MirelEngine.CanvasRenderer::DisableRectClipping()");
    MIREL_BOUND_MEMBER(s_SetHasPopInstruction, void(O*, int32_t),
                       "MirelEngine.CanvasRenderer::set_hasPopInstruction(System.Boolean)");
    MIREL_BOUND_MEMBER(s_GetMaterialCount, int32_t(O*), "MirelEngine.CanvasRenderer::get_materialCount()");
    MIREL_BOUND_MEMBER(s_SetMaterialCount, void(O*, int32_t),
                       "MirelEngine.CanvasRenderer::set_materialCount(System.Int32)");
    MIREL_BOUND_MEMBER(s_SetMaterial, void(O*, O*, int32_t),
                       "MirelEngine.CanvasRenderer::SetMaterial(MirelEngine.Material,System.Int32)");
    MIREL_BOUND_MEMBER(s_SetTexture, void(O*, O*), "MirelEngine.CanvasRenderer::SetTexture(MirelEngine.Texture)");
    MIREL_BOUND_MEMBER(s_SetPopMaterialCount, void(O*, int32_t),
                       "MirelEngine.CanvasRenderer::set_popMaterialCount(System.Int32)");
    MIREL_BOUND_MEMBER(s_SetPopMaterial, void(O*, O*, int32_t),
                       "MirelEngine.CanvasRenderer::SetPopMaterial(MirelEngine.Material,System.Int32)");
    MIREL_BOUND_MEMBER(s_SetMesh, void(O*, O*), "MirelEngine.CanvasRenderer::SetMesh(MirelEngine.Mesh)");
    MIREL_BOUND_MEMBER(s_Clear, void(O*), "MirelEngine.CanvasRenderer::Clear()");
    MIREL_BOUND_MEMBER(s_GetCull, int32_t(O*), "MirelEngine.CanvasRenderer::get_cull()");
    MIREL_BOUND_MEMBER(s_SetCull, void(O*, int32_t), "MirelEngine.CanvasRenderer::set_cull(System.Boolean)");
    MIREL_BOUND_MEMBER(s_GetAbsoluteDepth, int32_t(O*), "MirelEngine.CanvasRenderer::get_absoluteDepth()");
    MIREL_BOUND_MEMBER(s_GetHasMoved, int32_t(O*), "MirelEngine.CanvasRenderer::get_hasMoved()");
    MIREL_BOUND_MEMBER(s_SplitUIVertexStreams, void(O*, O*, O*, O*, O*, O*, O*),
                       "MirelEngine.CanvasRenderer::SplitUIVertexStreamsInternal(System.Object,System.Object,"
                       "System.Object,System.Object,System.Object,System.Object,System.Object)");
    MIREL_BOUND_MEMBER(s_SplitIndicesStreams, void(O*, O*),
                       "MirelEngine.CanvasRenderer::SplitIndiciesStreamsInternal(System.Object,System.Object)");
    MIREL_BOUND_MEMBER(s_CreateUIVertexStream, void(O*, O*, O*, O*, O*, O*, O*, O*),
                       "MirelEngine.CanvasRenderer::CreateUIVertexStreamInternal(System.Object,System.Object,"
                       "System.Object,System.Object,System.Object,System.Object,System.Object,System.Object)");
};

} // namespace MirelEngine
