#pragma once

#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Core/Attributes/ScriptAttributes.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/UI/Effects/BaseMeshEffect.h"

// MirelEngine.UI.Shadow ("UI/Effects/Shadow"): draws one copy of the graphic's mesh, offset and in
// the shadow colour, under the mesh as populated. Works on the flat triangle stream of the mesh;
// the copy's list is borrowed from the list pool and grown once to its final size. Main thread
// only.
namespace MirelEngine::UI
{

class Shadow : public BaseMeshEffect
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Shadow, BaseMeshEffect, "MirelEngine.UI", "Shadow")
    MIREL_CLASS_ATTRIBUTE(ComponentMenu<"UI/Effects/Shadow">)
    using VertexList = System::Collections::Generic::List<UIVertex>;
    // The largest offset either way, in the graphic's local units.
    static constexpr float kMaxEffectDistance = 600.0f;
    Shadow() {}

    MIREL_FIELD_F(Color, m_EffectColor, Mirel::ScriptRuntime::kFieldPrivate, SerializeField){0.0f, 0.0f, 0.0f, 0.5f};
    MIREL_FIELD_F(Vector2, m_EffectDistance, Mirel::ScriptRuntime::kFieldPrivate, SerializeField){1.0f, -1.0f};
    MIREL_FIELD_F(bool, m_UseGraphicAlpha, Mirel::ScriptRuntime::kFieldPrivate, SerializeField) = true;

    Color get_effectColor() { return m_EffectColor; }
    // Stores and redraws, even an equal colour.
    void set_effectColor(Color value);
    Vector2 get_effectDistance() { return m_EffectDistance; }
    // Each axis clamped to +-600; a value equal to the stored one changes nothing.
    void set_effectDistance(Vector2 value);
    bool get_useGraphicAlpha() { return m_UseGraphicAlpha; }
    // Stores and redraws, even an equal flag.
    void set_useGraphicAlpha(bool value);
    MIREL_METHOD(get_effectColor)
    MIREL_METHOD(set_effectColor)
    MIREL_METHOD(get_effectDistance)
    MIREL_METHOD(set_effectDistance)
    MIREL_METHOD(get_useGraphicAlpha)
    MIREL_METHOD(set_useGraphicAlpha)

    // Turns verts[start, end) into the shadow, offset by (x, y) in the colour, and appends their
    // untouched copies to the end of the list, so the shadow draws first.
    void ApplyShadowZeroAlloc(Ref<VertexList> verts, Color32 color, int32_t start, int32_t end, float x, float y);
    // The same as ApplyShadowZeroAlloc.
    void ApplyShadow(Ref<VertexList> verts, Color32 color, int32_t start, int32_t end, float x, float y)
    {
        ApplyShadowZeroAlloc(verts, color, start, end, x, y);
    }
    MIREL_METHOD(ApplyShadowZeroAlloc)
    MIREL_METHOD(ApplyShadow)

    using BaseMeshEffect::ModifyMesh;
    // Nothing while the component is not active.
    void ModifyMesh(Ref<VertexHelper> vh) override;
    MIREL_METHOD_SIG(ModifyMesh, void (Shadow::*)(Ref<VertexHelper>))

protected:
    // Raises the list's capacity to at least needed, keeping its vertices.
    static void ReserveVertices(VertexList& verts, int32_t needed);
    void RedrawGraphic();
};

} // namespace MirelEngine::UI
