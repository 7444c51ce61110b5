/*
 * Makes the shadow by rewriting the triangle stream: vertices become the shadow where they stand
 * and their originals go to the end. The setters store a value and mark the graphic dirty; the
 * settings are read when ModifyMesh runs.
 */
#include "ScriptAPI/UI/Effects/Shadow.h"

#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/UI/ListPool.h"

namespace MirelEngine::UI
{

void Shadow::RedrawGraphic()
{
    Ref<Graphic> target = get_graphic();
    if (target != nullptr)
        target->SetVerticesDirty();
}

void Shadow::set_effectColor(Color value)
{
    m_EffectColor = value;
    RedrawGraphic();
}

void Shadow::set_effectDistance(Vector2 value)
{
    value.x = MathfClamp(value.x, -kMaxEffectDistance, kMaxEffectDistance);
    value.y = MathfClamp(value.y, -kMaxEffectDistance, kMaxEffectDistance);
    // Compared after clamping: with 600 stored on an axis, setting 700 there is no change and
    // causes no redraw.
    if (Vector2Equals(m_EffectDistance, value))
        return;
    m_EffectDistance = value;
    RedrawGraphic();
}

void Shadow::set_useGraphicAlpha(bool value)
{
    m_UseGraphicAlpha = value;
    RedrawGraphic();
}

void Shadow::ReserveVertices(VertexList& verts, int32_t needed)
{
    // A list without a backing array counts as capacity 0.
    const int32_t capacity = verts._items.IsNull() ? 0 : verts._items->GetLength();
    if (capacity >= needed)
        return;
    Ref<VertexList::Items> items = VertexList::Items::New(needed);
    for (int32_t i = 0; i < verts.Count(); ++i)
        items->Data()[i] = verts._items->Data()[i];
    verts._items = items;
}

void Shadow::ApplyShadowZeroAlloc(Ref<VertexList> verts, Color32 color, int32_t start, int32_t end, float x, float y)
{
    // Reserves the final size up front: 6 vertices with the range [0,6) need 12.
    ReserveVertices(*verts, verts->Count() + end - start);
    for (int32_t i = start; i < end; ++i)
    {
        UIVertex vt = (*verts)[i];
        // Appended before the offset and colour are applied, so the copy keeps the original
        // values.
        verts->Add(vt);
        vt.position.x += x;
        vt.position.y += y;
        Color32 shadow = color;
        // Entry i still holds the original vertex here, so its own alpha scales the shadow's: 128
        // and 128 give 16384 / 255 = 64. The product is taken in int32_t because it does not fit
        // in a byte.
        if (m_UseGraphicAlpha)
            shadow.a = uint8_t(int32_t(color.a) * int32_t((*verts)[i].color.a) / 255);
        vt.color = shadow;
        (*verts)[i] = vt;
    }
}

void Shadow::ModifyMesh(Ref<VertexHelper> vh)
{
    if (!IsActive())
        return;
    PooledList<UIVertex> output;
    vh->GetUIVertexStream(output.Get());
    ApplyShadowZeroAlloc(output.Get(), ColorToColor32(get_effectColor()), 0, output->Count(), m_EffectDistance.x,
                         m_EffectDistance.y);
    // The stream already contains the original mesh, so the builder is emptied before it is filled
    // again.
    vh->Clear();
    vh->AddUIVertexTriangleStream(output.Get());
}

} // namespace MirelEngine::UI
