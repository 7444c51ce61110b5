/*
 * Borrows seven pooled lists at construction, fills them from mesh arrays or through the adding
 * calls, and copies them out to a mesh or a vertex stream. Index i means the same vertex in the
 * six vertex lists, so code that adds to one must add to the others. Stream conversions are left
 * to CanvasRenderer, which is given the lists themselves. Dispose ends the cycle by returning the
 * lists and nulling the fields.
 */
#include "ScriptAPI/UI/VertexHelper.h"

#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Canvas/CanvasRenderer.h"
#include "ScriptAPI/UI/ListPool.h"

namespace MirelEngine::UI
{

namespace
{
template <class T, class Source>
void AppendAll(System::Collections::Generic::List<T>& list, const Ref<Source>& array)
{
    // A null array counts as an empty channel and leaves the list as it was.
    if (array.IsNull())
        return;
    for (const T& value : *array)
        list.Add(value);
}
} // namespace

VertexHelper::VertexHelper()
{
    TakeLists();
}

VertexHelper::VertexHelper(Ref<Mesh> m)
{
    TakeLists();
    // Each channel is copied at its own length and nothing is padded, while PopulateUIVertex and
    // SetUIVertex index all six lists. An absent channel therefore has to be filled before those
    // are used.
    AppendAll(*m_Positions, m->get_vertices());
    AppendAll(*m_Colors, m->get_colors32());
    AppendAll(*m_Uv0S, m->get_uv());
    AppendAll(*m_Uv1S, m->get_uv2());
    AppendAll(*m_Normals, m->get_normals());
    AppendAll(*m_Tangents, m->get_tangents());
    AppendAll(*m_Indices, m->GetIndices(0));
}

void VertexHelper::TakeLists()
{
    // Nothing is cleared here, so the lists are expected to come out of the pool empty.
    m_Positions = ListPool<Vector3>::Get();
    m_Colors = ListPool<Color32>::Get();
    m_Uv0S = ListPool<Vector2>::Get();
    m_Uv1S = ListPool<Vector2>::Get();
    m_Normals = ListPool<Vector3>::Get();
    m_Tangents = ListPool<Vector4>::Get();
    m_Indices = ListPool<int32_t>::Get();
}

void VertexHelper::Clear()
{
    m_Positions->Clear();
    m_Colors->Clear();
    m_Uv0S->Clear();
    m_Uv1S->Clear();
    m_Normals->Clear();
    m_Tangents->Clear();
    m_Indices->Clear();
}

// The vertex is a copy: edits to it reach the builder when SetUIVertex stores it back at the same
// index.
void VertexHelper::PopulateUIVertex(UIVertex& vertex, int32_t i)
{
    vertex.position = (*m_Positions)[i];
    vertex.color = (*m_Colors)[i];
    vertex.uv0 = (*m_Uv0S)[i];
    vertex.uv1 = (*m_Uv1S)[i];
    vertex.normal = (*m_Normals)[i];
    vertex.tangent = (*m_Tangents)[i];
}

void VertexHelper::SetUIVertex(const UIVertex& vertex, int32_t i)
{
    m_Positions->set_Item(i, vertex.position);
    m_Colors->set_Item(i, vertex.color);
    m_Uv0S->set_Item(i, vertex.uv0);
    m_Uv1S->set_Item(i, vertex.uv1);
    m_Normals->set_Item(i, vertex.normal);
    m_Tangents->set_Item(i, vertex.tangent);
}

void VertexHelper::FillMesh(Ref<Mesh> mesh)
{
    mesh->Clear();
    // 64,999 vertices pass and 65,000 raise. The count is that of the positions alone.
    if (m_Positions->Count() >= kMaxVertices)
        Mirel::ScriptRuntime::Raise<System::ArgumentException>("%s", kTooManyVertices);
    // Triangles refer to vertices by index, so the streams go in before them, and the bounds are
    // computed last, from the finished mesh.
    mesh->SetVertices(m_Positions);
    mesh->SetColors32(m_Colors);
    mesh->SetUVs(0, m_Uv0S);
    mesh->SetUVs(1, m_Uv1S);
    mesh->SetNormals(m_Normals);
    mesh->SetTangents(m_Tangents);
    mesh->SetTriangles(m_Indices, 0);
    mesh->RecalculateBounds();
}

void VertexHelper::Dispose()
{
    ListPool<Vector3>::Release(m_Positions);
    ListPool<Color32>::Release(m_Colors);
    ListPool<Vector2>::Release(m_Uv0S);
    ListPool<Vector2>::Release(m_Uv1S);
    ListPool<Vector3>::Release(m_Normals);
    ListPool<Vector4>::Release(m_Tangents);
    ListPool<int32_t>::Release(m_Indices);
    // Nulled after the release, so this builder cannot reach lists that the pool may lend to
    // another.
    m_Positions = nullptr;
    m_Colors = nullptr;
    m_Uv0S = nullptr;
    m_Uv1S = nullptr;
    m_Normals = nullptr;
    m_Tangents = nullptr;
    m_Indices = nullptr;
}

void VertexHelper::AddVert(const Vector3& position, const Color32& color, const Vector2& uv0, const Vector2& uv1,
                           const Vector3& normal, const Vector4& tangent)
{
    m_Positions->Add(position);
    m_Colors->Add(color);
    m_Uv0S->Add(uv0);
    m_Uv1S->Add(uv1);
    m_Normals->Add(normal);
    m_Tangents->Add(tangent);
}

void VertexHelper::AddVert(const Vector3& position, const Color32& color, const Vector2& uv0)
{
    AddVert(position, color, uv0, Vector2{0.0f, 0.0f}, s_DefaultNormal, s_DefaultTangent);
}

void VertexHelper::AddVert(const UIVertex& v)
{
    AddVert(v.position, v.color, v.uv0, v.uv1, v.normal, v.tangent);
}

void VertexHelper::AddTriangle(int32_t idx0, int32_t idx1, int32_t idx2)
{
    m_Indices->Add(idx0);
    m_Indices->Add(idx1);
    m_Indices->Add(idx2);
}

void VertexHelper::AddUIVertexQuad(Ref<Mirel::ScriptRuntime::ManagedArray<UIVertex>> verts)
{
    // Taken before the vertices go in, so the quad can follow others: with 8 vertices present the
    // triangles are 8, 9, 10 and 10, 11, 8.
    const int32_t start = get_currentVertCount();
    for (int32_t i = 0; i < 4; ++i)
        AddVert((*verts)[i]);
    AddTriangle(start, start + 1, start + 2);
    AddTriangle(start + 2, start + 3, start);
}

void VertexHelper::AddUIVertexStream(Ref<VertexList> verts, Ref<IndexList> indices)
{
    if (!verts.IsNull())
        CanvasRenderer::SplitUIVertexStreams(verts, m_Positions, m_Colors, m_Uv0S, m_Uv1S, m_Normals, m_Tangents);
    if (!indices.IsNull())
    {
        IndexList& source = *indices;
        // Indices are copied without an offset, so they must already count from the start of the
        // vertex streams.
        for (int32_t i = 0; i < source.Count(); ++i)
            m_Indices->Add(source[i]);
    }
}

void VertexHelper::AddUIVertexTriangleStream(Ref<VertexList> verts)
{
    if (verts.IsNull())
        return;
    CanvasRenderer::SplitUIVertexStreams(verts, m_Positions, m_Colors, m_Uv0S, m_Uv1S, m_Normals, m_Tangents,
                                         m_Indices);
}

void VertexHelper::GetUIVertexStream(Ref<VertexList> stream)
{
    if (stream.IsNull())
        return;
    // A quad with 4 vertices and 6 indices comes out as 6 vertices, the two on the diagonal twice.
    CanvasRenderer::CreateUIVertexStream(stream, m_Positions, m_Colors, m_Uv0S, m_Uv1S, m_Normals, m_Tangents,
                                         m_Indices);
}

} // namespace MirelEngine::UI
