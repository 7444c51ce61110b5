/*
 * Builds the outline from four runs of the shadow routine over one growing vertex list.
 */
#include "ScriptAPI/UI/Effects/Outline.h"

#include "ScriptAPI/UI/ListPool.h"

namespace MirelEngine::UI
{

void Outline::ModifyMesh(Ref<VertexHelper> vh)
{
    if (!IsActive())
        return;
    PooledList<UIVertex> verts;
    vh->GetUIVertexStream(verts.Get());
    const int32_t n = verts->Count();
    // Room for the source and four copies, so the passes need not reallocate: 6 vertices reserve
    // 30.
    ReserveVertices(*verts, 5 * n);

    // Each pass turns the untouched copies the previous one appended into a shadow.
    const Vector2 d = get_effectDistance();
    const float offsets[4][2] = {{d.x, d.y}, {d.x, -d.y}, {-d.x, d.y}, {-d.x, -d.y}};
    int32_t start = 0;
    for (const auto& offset : offsets)
    {
        const int32_t end = verts->Count();
        ApplyShadowZeroAlloc(verts.Get(), ColorToColor32(get_effectColor()), start, end, offset[0], offset[1]);
        // With n = 6 the passes cover [0,6), [6,12), [12,18) and [18,24), and [24,30) stays as
        // populated.
        start = end;
    }
    vh->Clear();
    vh->AddUIVertexTriangleStream(verts.Get());
}

} // namespace MirelEngine::UI
