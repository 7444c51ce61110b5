#pragma once

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Graphics/Mesh.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Math/Vector3.h"
#include "ScriptAPI/Math/Vector4.h"
#include "ScriptAPI/Text/TextGenerator.h"

#include <cstdint>

// MirelEngine.UI.VertexHelper: the mesh builder every UI graphic fills and every mesh effect
// edits. A mesh is kept as six parallel vertex streams and a triangle index list, all borrowed
// from the list pools, so building a mesh again allocates nothing once the pools are warm. It
// converts to and from engine meshes and flat triangle lists of UIVertex (the form mesh effects
// work on). The adding operations keep the six vertex streams the same length. A builder lives
// until Dispose, which hands its lists back; any use after that raises NullReferenceException.
// Main thread only.
namespace MirelEngine::UI
{
using Mirel::ScriptRuntime::Ref;

class VertexHelper final : public System::Object, public System::IDisposable
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(VertexHelper, System::Object, "MirelEngine.UI", "VertexHelper")
    MIREL_IMPLEMENTS(System::IDisposable)
    template <class T>
    using List = System::Collections::Generic::List<T>;
    using VertexList = List<UIVertex>;
    using IndexList = List<int32_t>;

    // An engine mesh holds at most this many vertices less one.
    static constexpr int32_t kMaxVertices = 65000;
    static constexpr const char* kTooManyVertices =
        "A UI mesh may have fewer than 65000 vertices; this one has more, and the mesh is left empty.";

    VertexHelper();
    // Reads every vertex channel of the mesh and the indices of its first sub-mesh.
    explicit VertexHelper(Ref<Mesh> m);

    MIREL_FIELD_F(Ref<List<Vector3>>, m_Positions, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<List<Color32>>, m_Colors, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<List<Vector2>>, m_Uv0S, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<List<Vector2>>, m_Uv1S, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<List<Vector3>>, m_Normals, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<List<Vector4>>, m_Tangents, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<IndexList>, m_Indices, Mirel::ScriptRuntime::kFieldPrivate);

    // What the short AddVert stores.
    MIREL_STATIC_FIELD_F(Vector4, s_DefaultTangent, Mirel::ScriptRuntime::kFieldPrivate){1.0f, 0.0f, 0.0f, -1.0f};
    MIREL_STATIC_FIELD_F(Vector3, s_DefaultNormal, Mirel::ScriptRuntime::kFieldPrivate){0.0f, 0.0f, -1.0f};

    // Empties the seven lists; their capacity stays.
    void Clear();
    int32_t get_currentVertCount() { return m_Positions->Count(); }
    int32_t get_currentIndexCount() { return m_Indices->Count(); }
    void PopulateUIVertex(UIVertex& vertex, int32_t i);
    void SetUIVertex(const UIVertex& vertex, int32_t i);
    // Clears the mesh first; 65,000 vertices or more raise ArgumentException and leave it empty.
    void FillMesh(Ref<Mesh> mesh);
    void Dispose() override;
    void AddVert(const Vector3& position, const Color32& color, const Vector2& uv0, const Vector2& uv1,
                 const Vector3& normal, const Vector4& tangent);
    void AddVert(const Vector3& position, const Color32& color, const Vector2& uv0);
    void AddVert(const UIVertex& v);
    void AddTriangle(int32_t idx0, int32_t idx1, int32_t idx2);
    // Four vertices around a quad and its two triangles, which share the diagonal from the first
    // to the third. A shorter array raises IndexOutOfRangeException after the vertices it has.
    void AddUIVertexQuad(Ref<Mirel::ScriptRuntime::ManagedArray<UIVertex>> verts);
    // A given vertex list replaces the vertex streams; a given index list is appended.
    void AddUIVertexStream(Ref<VertexList> verts, Ref<IndexList> indices);
    // The vertices replace the streams, every three consecutive ones a triangle.
    void AddUIVertexTriangleStream(Ref<VertexList> verts);
    // One vertex per index, in index order: a flat triangle list.
    void GetUIVertexStream(Ref<VertexList> stream);

    MIREL_METHOD(Clear)
    MIREL_METHOD(get_currentVertCount)
    MIREL_METHOD(get_currentIndexCount)
    MIREL_METHOD(PopulateUIVertex)
    MIREL_METHOD(SetUIVertex)
    MIREL_METHOD(FillMesh)
    MIREL_METHOD(Dispose)
    MIREL_METHOD_SIG(AddVert, void (VertexHelper::*)(const Vector3&, const Color32&, const Vector2&, const Vector2&,
                                                     const Vector3&, const Vector4&))
    MIREL_METHOD_SIG(AddVert, void (VertexHelper::*)(const Vector3&, const Color32&, const Vector2&))
    MIREL_METHOD_SIG(AddVert, void (VertexHelper::*)(const UIVertex&))
    MIREL_METHOD(AddTriangle)
    MIREL_METHOD(AddUIVertexQuad)
    MIREL_METHOD(AddUIVertexStream)
    MIREL_METHOD(AddUIVertexTriangleStream)
    MIREL_METHOD(GetUIVertexStream)

private:
    void TakeLists();
};

} // namespace MirelEngine::UI
