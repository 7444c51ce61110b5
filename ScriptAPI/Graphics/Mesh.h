#pragma once

#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Core/Interop/BoundMember.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Math/Bounds.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/Matrix4x4.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Math/Vector3.h"
#include "ScriptAPI/Math/Vector4.h"

// MirelEngine.Mesh: the script side of a mesh: its vertex channels, the index lists of its
// sub-meshes, bounds, bone weights, bind poses and blend shapes, and combining. No managed field:
// every member is one internal call into the native mesh. Arrays cross whole: a getter returns a
// new array, a setter copies the given one; the list setters hand over the list itself, of which
// only the used elements are read. Vertex and index data of a mesh that is not readable are
// refused with a logged error (empty arrays come back, setters change nothing), never an
// exception; the native side raises NullReferenceException for a null or destroyed receiver.
// Main thread, like every script.
namespace MirelEngine
{
class Mesh;

// The primitive kind of a sub-mesh.
enum class MeshTopology : int32_t
{
    Triangles = 0,
    Quads = 2,
    Lines = 3,
    LineStrip = 4,
    Points = 5,
};
MIREL_ENUM(MeshTopology, "MirelEngine", "MeshTopology")
MIREL_ENUM_VALUES(MeshTopology, {"Triangles", MeshTopology::Triangles}, {"Quads", MeshTopology::Quads},
                  {"Lines", MeshTopology::Lines}, {"LineStrip", MeshTopology::LineStrip},
                  {"Points", MeshTopology::Points})

// Up to four bones per vertex: the weights, then the bone indices, as the mesh stores them.
struct BoneWeight
{
    MIREL_VALUE_TYPE(BoneWeight, "MirelEngine", "BoneWeight")
    MIREL_FIELD(float, m_Weight0);
    MIREL_FIELD(float, m_Weight1);
    MIREL_FIELD(float, m_Weight2);
    MIREL_FIELD(float, m_Weight3);
    MIREL_FIELD(int32_t, m_BoneIndex0);
    MIREL_FIELD(int32_t, m_BoneIndex1);
    MIREL_FIELD(int32_t, m_BoneIndex2);
    MIREL_FIELD(int32_t, m_BoneIndex3);

    float get_weight0() const { return m_Weight0; }
    void set_weight0(float value) { m_Weight0 = value; }
    float get_weight1() const { return m_Weight1; }
    void set_weight1(float value) { m_Weight1 = value; }
    float get_weight2() const { return m_Weight2; }
    void set_weight2(float value) { m_Weight2 = value; }
    float get_weight3() const { return m_Weight3; }
    void set_weight3(float value) { m_Weight3 = value; }
    int32_t get_boneIndex0() const { return m_BoneIndex0; }
    void set_boneIndex0(int32_t value) { m_BoneIndex0 = value; }
    int32_t get_boneIndex1() const { return m_BoneIndex1; }
    void set_boneIndex1(int32_t value) { m_BoneIndex1 = value; }
    int32_t get_boneIndex2() const { return m_BoneIndex2; }
    void set_boneIndex2(int32_t value) { m_BoneIndex2 = value; }
    int32_t get_boneIndex3() const { return m_BoneIndex3; }
    void set_boneIndex3(int32_t value) { m_BoneIndex3 = value; }

    int32_t BoneWeightGetHashCode() const
    {
        return HashShiftLeft(m_BoneIndex1, 2) ^ m_BoneIndex0 ^ HashShiftRight(m_BoneIndex2, 2) ^
               HashShiftRight(m_BoneIndex3, 1) ^ HashShiftLeft(FloatBits(m_Weight0), 5) ^
               HashShiftLeft(FloatBits(m_Weight1), 4) ^ HashShiftRight(FloatBits(m_Weight2), 4) ^
               HashShiftRight(FloatBits(m_Weight3), 3);
    }
    // Only a boxed BoneWeight can be equal: the same bones, and the weights equal as the exact
    // comparison of a Vector4 has them.
    bool BoneWeightEquals(System::Object* other) const
    {
        const BoneWeight* that = UnboxExactly<BoneWeight>(other);
        if (that == nullptr || m_BoneIndex0 != that->m_BoneIndex0 || m_BoneIndex1 != that->m_BoneIndex1 ||
            m_BoneIndex2 != that->m_BoneIndex2 || m_BoneIndex3 != that->m_BoneIndex3)
            return false;
        return FloatEqualsExact(m_Weight0, that->m_Weight0) && FloatEqualsExact(m_Weight1, that->m_Weight1) &&
               FloatEqualsExact(m_Weight2, that->m_Weight2) && FloatEqualsExact(m_Weight3, that->m_Weight3);
    }
};
static_assert(sizeof(BoneWeight) == 32);

// One placed source of Mesh.CombineMeshes: the mesh by instance id (0 for none), which of its
// sub-meshes, and where it goes.
struct CombineInstance
{
    MIREL_VALUE_TYPE(CombineInstance, "MirelEngine", "CombineInstance")
    MIREL_FIELD_F(int32_t, m_MeshInstanceID, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int32_t, m_SubMeshIndex, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Matrix4x4, m_Transform, Mirel::ScriptRuntime::kFieldPrivate);

    // The mesh's instance id when it is alive; 0 for null or a destroyed mesh.
    void CombineInstanceSetMesh(Ref<Mesh> mesh);
    void CombineInstanceSetTransform(const Matrix4x4& matrix) { m_Transform = matrix; }
    int32_t get_subMeshIndex() const { return m_SubMeshIndex; }
    void set_subMeshIndex(int32_t value) { m_SubMeshIndex = value; }
};
static_assert(sizeof(CombineInstance) == 72);

class Mesh : public Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Mesh, Object, "MirelEngine", "Mesh")
    // MeshCtor: a new empty native mesh, bound to this wrapper.
    Mesh() { s_InternalCreate(this); }

    template <class T>
    using Array = Mirel::ScriptRuntime::ManagedArray<T>;
    template <class T>
    using List = System::Collections::Generic::List<T>;
    using VertexArray = Array<Vector3>;
    using Vector2Array = Array<Vector2>;
    using Vector4Array = Array<Vector4>;
    using ColorArray = Array<Color>;
    using Color32Array = Array<Color32>;
    using IndexArray = Array<int32_t>;
    using BoneWeightArray = Array<BoneWeight>;
    using MatrixArray = Array<Matrix4x4>;
    using CombineInstanceArray = Array<CombineInstance>;

    // Removes vertices and indices; true keeps the channels the mesh had (with no vertices).
    void Clear(bool keepVertexLayout) { s_Clear(this, keepVertexLayout ? 1 : 0); }
    void Clear() { Clear(true); }
    bool get_isReadable() { return s_GetIsReadable(this) != 0; }
    // Whether scripts may read and write the data.
    bool get_canAccess() { return s_GetCanAccess(this) != 0; }
    MIREL_METHOD_SIG(Clear, void (Mesh::*)(bool))
    MIREL_METHOD(get_isReadable)
    MIREL_METHOD(get_canAccess)

    // --- Vertex channels: a copy out, one per vertex in ---
    Ref<VertexArray> get_vertices() { return Ref<VertexArray>::FromObject(s_GetVertices(this)); }
    void set_vertices(Ref<VertexArray> value) { s_SetVertices(this, value.Get()); }
    void SetVertices(Ref<List<Vector3>> vertices) { s_SetVerticesList(this, vertices.Get()); }
    Ref<VertexArray> get_normals() { return Ref<VertexArray>::FromObject(s_GetNormals(this)); }
    void set_normals(Ref<VertexArray> value) { s_SetNormals(this, value.Get()); }
    void SetNormals(Ref<List<Vector3>> normals) { s_SetNormalsList(this, normals.Get()); }
    Ref<Vector4Array> get_tangents() { return Ref<Vector4Array>::FromObject(s_GetTangents(this)); }
    void set_tangents(Ref<Vector4Array> value) { s_SetTangents(this, value.Get()); }
    void SetTangents(Ref<List<Vector4>> tangents) { s_SetTangentsList(this, tangents.Get()); }
    MIREL_METHOD(get_vertices)
    MIREL_METHOD(set_vertices)
    MIREL_METHOD(SetVertices)
    MIREL_METHOD(get_normals)
    MIREL_METHOD(set_normals)
    MIREL_METHOD(SetNormals)
    MIREL_METHOD(get_tangents)
    MIREL_METHOD(set_tangents)
    MIREL_METHOD(SetTangents)

    // Texture coordinate sets 0 to 3, two components each; null removes a set.
    Ref<Vector2Array> get_uv() { return Ref<Vector2Array>::FromObject(s_GetUV(this)); }
    void set_uv(Ref<Vector2Array> value) { s_SetUV(this, value.Get()); }
    Ref<Vector2Array> get_uv2() { return Ref<Vector2Array>::FromObject(s_GetUV2(this)); }
    void set_uv2(Ref<Vector2Array> value) { s_SetUV2(this, value.Get()); }
    Ref<Vector2Array> get_uv3() { return Ref<Vector2Array>::FromObject(s_GetUV3(this)); }
    Ref<Vector2Array> get_uv4() { return Ref<Vector2Array>::FromObject(s_GetUV4(this)); }
    // The list's used elements as set `channel`; a null list raises NullReferenceException.
    void SetUVs(int32_t channel, Ref<List<Vector2>> uvs)
    {
        System::Object* data = s_ExtractListData(uvs.Get());
        if (uvs.IsNull())
            Mirel::ScriptRuntime::ThrowNullReference();
        s_SetUVsInternal(this, static_cast<System::Array*>(data), channel, 2, uvs->Count());
    }
    MIREL_METHOD(get_uv)
    MIREL_METHOD(set_uv)
    MIREL_METHOD(get_uv2)
    MIREL_METHOD(set_uv2)
    MIREL_METHOD(get_uv3)
    MIREL_METHOD(get_uv4)
    MIREL_METHOD(SetUVs)

    Bounds get_bounds()
    {
        Bounds out{};
        s_GetBounds(this, BindingOf<Mirel::ScriptRuntime::BindingBounds>(out));
        return out;
    }
    MIREL_METHOD(get_bounds)

    Ref<ColorArray> get_colors() { return Ref<ColorArray>::FromObject(s_GetColors(this)); }
    // One colour per vertex; an array of another length is logged and changes nothing, an empty
    // or null one removes the colours.
    void set_colors(Ref<ColorArray> value) { s_SetColors(this, value.Get()); }
    Ref<Color32Array> get_colors32() { return Ref<Color32Array>::FromObject(s_GetColors32(this)); }
    void set_colors32(Ref<Color32Array> value) { s_SetColors32(this, value.Get()); }
    void SetColors32(Ref<List<Color32>> colors) { s_SetColors32List(this, colors.Get()); }
    MIREL_METHOD(get_colors)
    MIREL_METHOD(set_colors)
    MIREL_METHOD(get_colors32)
    MIREL_METHOD(set_colors32)
    MIREL_METHOD(SetColors32)

    void RecalculateBounds() { s_RecalculateBounds(this); }
    void RecalculateNormals() { s_RecalculateNormals(this); }
    void Optimize() { s_Optimize(this); }
    MIREL_METHOD(RecalculateBounds)
    MIREL_METHOD(RecalculateNormals)
    MIREL_METHOD(Optimize)

    // --- Indices and sub-meshes ---
    // Every sub-mesh's triangles; setting leaves one sub-mesh of the given triangles.
    Ref<IndexArray> get_triangles() { return Ref<IndexArray>::FromObject(s_GetTrianglesAll(this)); }
    void set_triangles(Ref<IndexArray> value) { s_SetTrianglesAll(this, value.Get()); }
    Ref<IndexArray> GetTriangles(int32_t submesh) { return Ref<IndexArray>::FromObject(s_GetTriangles(this, submesh)); }
    void SetTriangles(Ref<IndexArray> triangles, int32_t submesh) { s_SetTriangles(this, triangles.Get(), submesh); }
    void SetTriangles(Ref<List<int32_t>> triangles, int32_t submesh)
    {
        s_SetTrianglesList(this, triangles.Get(), submesh);
    }
    Ref<IndexArray> GetIndices(int32_t submesh) { return Ref<IndexArray>::FromObject(s_GetIndices(this, submesh)); }
    void SetIndices(Ref<IndexArray> indices, MeshTopology topology, int32_t submesh)
    {
        s_SetIndices(this, indices.Get(), int32_t(topology), submesh);
    }
    // Triangles for a sub-mesh index out of range, which is logged.
    MeshTopology GetTopology(int32_t submesh) { return MeshTopology(s_GetTopology(this, submesh)); }
    int32_t get_vertexCount() { return s_GetVertexCount(this); }
    int32_t get_subMeshCount() { return s_GetSubMeshCount(this); }
    // A negative count is logged and changes nothing.
    void set_subMeshCount(int32_t value) { s_SetSubMeshCount(this, value); }
    MIREL_METHOD(get_triangles)
    MIREL_METHOD(set_triangles)
    MIREL_METHOD(GetTriangles)
    MIREL_METHOD_SIG(SetTriangles, void (Mesh::*)(Ref<IndexArray>, int32_t))
    MIREL_METHOD(GetIndices)
    MIREL_METHOD(SetIndices)
    MIREL_METHOD(GetTopology)
    MIREL_METHOD(get_vertexCount)
    MIREL_METHOD(get_subMeshCount)
    MIREL_METHOD(set_subMeshCount)

    // This mesh becomes the instances' meshes combined: into one sub-mesh or one per instance,
    // with the vertices placed by the instances' matrices or as they are.
    void CombineMeshes(Ref<CombineInstanceArray> combine, bool mergeToOneSubMesh, bool applyMatrices)
    {
        s_CombineMeshes(this, combine.Get(), mergeToOneSubMesh ? 1 : 0, applyMatrices ? 1 : 0);
    }
    void CombineMeshes(Ref<CombineInstanceArray> combine) { CombineMeshes(combine, true, true); }
    MIREL_METHOD_SIG(CombineMeshes, void (Mesh::*)(Ref<CombineInstanceArray>, bool, bool))

    // --- Skinning and blend shapes ---
    Ref<BoneWeightArray> get_boneWeights() { return Ref<BoneWeightArray>::FromObject(s_GetBoneWeights(this)); }
    void set_boneWeights(Ref<BoneWeightArray> value) { s_SetBoneWeights(this, value.Get()); }
    Ref<MatrixArray> get_bindposes() { return Ref<MatrixArray>::FromObject(s_GetBindposes(this)); }
    void set_bindposes(Ref<MatrixArray> value) { s_SetBindposes(this, value.Get()); }
    // A readable mesh is marked as often changed; another is left as it is, silently.
    void MarkDynamic() { s_MarkDynamic(this); }
    int32_t get_blendShapeCount() { return s_GetBlendShapeCount(this); }
    void ClearBlendShapes() { s_ClearBlendShapes(this); }
    MIREL_METHOD(get_boneWeights)
    MIREL_METHOD(set_boneWeights)
    MIREL_METHOD(get_bindposes)
    MIREL_METHOD(set_bindposes)
    MIREL_METHOD(MarkDynamic)
    MIREL_METHOD(get_blendShapeCount)
    MIREL_METHOD(ClearBlendShapes)

private:
    using O = System::Object;
    using A = System::Array;

public:
    MIREL_BOUND_MEMBER(s_InternalCreate, void(O*), "MirelEngine.Mesh::Internal_Create(MirelEngine.Mesh)");
    MIREL_BOUND_MEMBER(s_Clear, void(O*, int32_t), "MirelEngine.Mesh::Clear(System.Boolean)");
    MIREL_BOUND_MEMBER(s_GetIsReadable, int32_t(O*), "MirelEngine.Mesh::get_isReadable()");
    MIREL_BOUND_MEMBER(s_GetCanAccess, int32_t(O*), "MirelEngine.Mesh::get_canAccess()");
    MIREL_BOUND_MEMBER(s_GetVertices, A*(O*), "MirelEngine.Mesh::get_vertices()");
    MIREL_BOUND_MEMBER(s_SetVertices, void(O*, A*), "MirelEngine.Mesh::set_vertices(MirelEngine.Vector3[])");
    MIREL_BOUND_MEMBER(s_SetVerticesList, void(O*, O*), "MirelEngine.Mesh::SetVerticesInternal(System.Object)");
    MIREL_BOUND_MEMBER(s_GetNormals, A*(O*), "MirelEngine.Mesh::get_normals()");
    MIREL_BOUND_MEMBER(s_SetNormals, void(O*, A*), "MirelEngine.Mesh::set_normals(MirelEngine.Vector3[])");
    MIREL_BOUND_MEMBER(s_SetNormalsList, void(O*, O*), "MirelEngine.Mesh::SetNormalsInternal(System.Object)");
    MIREL_BOUND_MEMBER(s_GetTangents, A*(O*), "MirelEngine.Mesh::get_tangents()");
    MIREL_BOUND_MEMBER(s_SetTangents, void(O*, A*), "MirelEngine.Mesh::set_tangents(MirelEngine.Vector4[])");
    MIREL_BOUND_MEMBER(s_SetTangentsList, void(O*, O*), "MirelEngine.Mesh::SetTangentsInternal(System.Object)");
    MIREL_BOUND_MEMBER(s_GetUV, A*(O*), "MirelEngine.Mesh::get_uv()");
    MIREL_BOUND_MEMBER(s_SetUV, void(O*, A*), "MirelEngine.Mesh::set_uv(MirelEngine.Vector2[])");
    MIREL_BOUND_MEMBER(s_GetUV2, A*(O*), "MirelEngine.Mesh::get_uv2()");
    MIREL_BOUND_MEMBER(s_SetUV2, void(O*, A*), "MirelEngine.Mesh::set_uv2(MirelEngine.Vector2[])");
    MIREL_BOUND_MEMBER(s_GetUV3, A*(O*), "MirelEngine.Mesh::get_uv3()");
    MIREL_BOUND_MEMBER(s_GetUV4, A*(O*), "MirelEngine.Mesh::get_uv4()");
    MIREL_BOUND_MEMBER(s_ExtractListData, A*(O*), "MirelEngine.Mesh::ExtractListData(System.Object)");
    MIREL_BOUND_MEMBER(s_SetUVsInternal, void(O*, A*, int32_t, int32_t, int32_t),
                       "MirelEngine.Mesh::SetUVsInternal(System.Array,System.Int32,System.Int32,System.Int32)");
    MIREL_BOUND_MEMBER(s_GetBounds, void(O*, Mirel::ScriptRuntime::BindingBounds*),
                       "MirelEngine.Mesh::INTERNAL_get_bounds(MirelEngine.Bounds&)");
    MIREL_BOUND_MEMBER(s_GetColors, A*(O*), "MirelEngine.Mesh::get_colors()");
    MIREL_BOUND_MEMBER(s_SetColors, void(O*, A*), "MirelEngine.Mesh::set_colors(MirelEngine.Color[])");
    MIREL_BOUND_MEMBER(s_GetColors32, A*(O*), "MirelEngine.Mesh::get_colors32()");
    MIREL_BOUND_MEMBER(s_SetColors32, void(O*, A*), "MirelEngine.Mesh::set_colors32(MirelEngine.Color32[])");
    MIREL_BOUND_MEMBER(s_SetColors32List, void(O*, O*), "MirelEngine.Mesh::SetColors32Internal(System.Object)");
    MIREL_BOUND_MEMBER(s_RecalculateBounds, void(O*), "MirelEngine.Mesh::RecalculateBounds()");
    MIREL_BOUND_MEMBER(s_RecalculateNormals, void(O*), "MirelEngine.Mesh::RecalculateNormals()");
    MIREL_BOUND_MEMBER(s_Optimize, void(O*), "MirelEngine.Mesh::Optimize()");
    MIREL_BOUND_MEMBER(s_GetTrianglesAll, A*(O*), "MirelEngine.Mesh::get_triangles()");
    MIREL_BOUND_MEMBER(s_SetTrianglesAll, void(O*, A*), "MirelEngine.Mesh::set_triangles(System.Int32[])");
    MIREL_BOUND_MEMBER(s_GetTriangles, A*(O*, int32_t), "MirelEngine.Mesh::GetTriangles(System.Int32)");
    MIREL_BOUND_MEMBER(s_SetTriangles, void(O*, A*, int32_t), "MirelEngine.Mesh::SetTriangles(System.Int32[],System.Int32)");
    MIREL_BOUND_MEMBER(s_SetTrianglesList, void(O*, O*, int32_t),
                       "MirelEngine.Mesh::SetTrianglesInternal(System.Object,System.Int32)");
    MIREL_BOUND_MEMBER(s_GetIndices, A*(O*, int32_t), "MirelEngine.Mesh::GetIndices(System.Int32)");
    MIREL_BOUND_MEMBER(s_SetIndices, void(O*, A*, int32_t, int32_t),
                       "MirelEngine.Mesh::SetIndices(System.Int32[],MirelEngine.MeshTopology,System.Int32)");
    MIREL_BOUND_MEMBER(s_GetTopology, int32_t(O*, int32_t), "MirelEngine.Mesh::GetTopology(System.Int32)");
    MIREL_BOUND_MEMBER(s_GetVertexCount, int32_t(O*), "MirelEngine.Mesh::get_vertexCount()");
    MIREL_BOUND_MEMBER(s_GetSubMeshCount, int32_t(O*), "MirelEngine.Mesh::get_subMeshCount()");
    MIREL_BOUND_MEMBER(s_SetSubMeshCount, void(O*, int32_t), "MirelEngine.Mesh::set_subMeshCount(System.Int32)");
    MIREL_BOUND_MEMBER(s_CombineMeshes, void(O*, A*, int32_t, int32_t),
                       "MirelEngine.Mesh::CombineMeshes(MirelEngine.CombineInstance[],System.Boolean,System.Boolean)");
    MIREL_BOUND_MEMBER(s_GetBoneWeights, A*(O*), "MirelEngine.Mesh::get_boneWeights()");
    MIREL_BOUND_MEMBER(s_SetBoneWeights, void(O*, A*), "MirelEngine.Mesh::set_boneWeights(MirelEngine.BoneWeight[])");
    MIREL_BOUND_MEMBER(s_GetBindposes, A*(O*), "MirelEngine.Mesh::get_bindposes()");
    MIREL_BOUND_MEMBER(s_SetBindposes, void(O*, A*), "MirelEngine.Mesh::set_bindposes(MirelEngine.Matrix4x4[])");
    MIREL_BOUND_MEMBER(s_MarkDynamic, void(O*), "MirelEngine.Mesh::MarkDynamic()");
    MIREL_BOUND_MEMBER(s_GetBlendShapeCount, int32_t(O*), "MirelEngine.Mesh::get_blendShapeCount()");
    MIREL_BOUND_MEMBER(s_ClearBlendShapes, void(O*), "MirelEngine.Mesh::ClearBlendShapes()");
};

inline void CombineInstance::CombineInstanceSetMesh(Ref<Mesh> mesh)
{
    m_MeshInstanceID = EngineObjectIsAlive(Ref<Object>(mesh.Get())) ? mesh->EngineObjectGetInstanceID() : 0;
}

} // namespace MirelEngine
