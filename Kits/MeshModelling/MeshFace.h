#pragma once

#include "Kits/MeshModelling/FaceUvSettings.h"
#include "Kits/MeshModelling/MeshEdge.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "Platform/ScriptRuntime/System/SerializationInfo.h"
#include "ScriptAPI/Graphics/Material.h"
#include "ScriptAPI/Math/Vector3.h"

#include <cstdint>
#include <string>

// One polygon face of an editable mesh: triangles over the mesh's vertex indices, with its
// material, smoothing group, texture settings and two caches derived from the triangles (the
// distinct indices in first-seen order and the perimeter edges). The caches are rebuilt by every
// constructor and by the operations that say so; code that changes triangles rebuilds them.
// Main thread, like every script.
namespace Kits::MeshModelling
{
using Mirel::ScriptRuntime::Ref;

class MeshFace final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(MeshFace, System::Object, "Kits.MeshModelling", "MeshFace")
    MIREL_TYPE_FLAGS(Mirel::ScriptRuntime::kTypeSerializable)
    using IndexArray = Mirel::ScriptRuntime::ManagedArray<int32_t>;
    using EdgeArray = MeshEdge::EdgeArray;
    using FaceArray = Mirel::ScriptRuntime::ManagedArray<Ref<MeshFace>>;
    using FaceList = System::Collections::Generic::List<Ref<MeshFace>>;
    using PositionArray = Mirel::ScriptRuntime::ManagedArray<MirelEngine::Vector3>;
    using SerializationInfo = System::Runtime::Serialization::SerializationInfo;
    using StreamingContext = System::Runtime::Serialization::StreamingContext;

    static constexpr const char* kNotWholeTrianglesText = "(not a multiple of three indices)";

    // All zero or null, the projection group -1.
    MeshFace() = default;
    // The kit's default material and default texture settings, group 0.
    explicit MeshFace(Ref<IndexArray> faceTriangles);
    MeshFace(Ref<IndexArray> faceTriangles, Ref<FaceUvSettings> settings, Ref<MirelEngine::Material> faceMaterial,
             int32_t smoothingGroup, int32_t projection, int32_t part, bool locked);
    // Reads back what WriteSerializedValues wrote; the caches are taken as stored. The material is
    // the first loaded material of the stored name, else the kit's default material.
    MeshFace(Ref<SerializationInfo> record, StreamingContext context);
    static Ref<MeshFace> Make(Ref<IndexArray> faceTriangles);
    static Ref<MeshFace> Make(Ref<IndexArray> faceTriangles, Ref<FaceUvSettings> settings,
                              Ref<MirelEngine::Material> faceMaterial, int32_t smoothingGroup, int32_t projection,
                              int32_t part, bool locked);
    // Own triangle array and settings; the material is shared.
    static Ref<MeshFace> CopyOf(const Ref<MeshFace>& other);

    MIREL_FIELD(Ref<IndexArray>, triangles);
    MIREL_FIELD(Ref<IndexArray>, uniqueIndices);
    MIREL_FIELD(Ref<EdgeArray>, edgeCache);
    MIREL_FIELD(int32_t, smoothGroup) = 0;
    MIREL_FIELD(Ref<FaceUvSettings>, uvSettings);
    MIREL_FIELD(Ref<MirelEngine::Material>, material);
    MIREL_FIELD(bool, uvLocked) = false;
    MIREL_FIELD(int32_t, partGroup) = 0;
    MIREL_FIELD(int32_t, projectionGroup) = -1;

    // --- Accessors ---
    Ref<IndexArray> GetTriangles() const { return triangles; }
    Ref<MirelEngine::Material> GetMaterial() const { return material; }
    void SetMaterial(Ref<MirelEngine::Material> value) { material = value; }
    Ref<FaceUvSettings> GetUvSettings() const { return uvSettings; }
    void SetUvSettings(Ref<FaceUvSettings> value) { uvSettings = value; }
    int32_t GetSmoothGroup() const { return smoothGroup; }
    void SetSmoothGroup(int32_t group) { smoothGroup = group; }
    Ref<IndexArray> GetUniqueIndices();
    Ref<PositionArray> UniquePositions(Ref<PositionArray> positions);

    // --- Triangles and caches ---
    // Keeps the array itself and recomputes the unique indices; the edges are left as they were.
    void SetTriangles(Ref<IndexArray> t);
    void RebuildCaches();
    Ref<IndexArray> ComputeUniqueIndices();
    Ref<EdgeArray> Edges();
    Ref<EdgeArray> RebuildEdges();
    // Three edges per triangle, in triangle order.
    Ref<EdgeArray> TriangleEdges() const;
    bool IsValid() const { return triangles->GetLength() > 2; }
    // Null past the last triangle.
    Ref<IndexArray> GetTriangle(int32_t i) const;
    // Leaves the caches as they were.
    void OffsetIndices(int32_t offset);
    int32_t MinIndex() const;
    // Moves the triangles, unique indices and edges down by the smallest index; returns it.
    int32_t ShiftToZero();
    // Reverses the whole array in place; the caches stay.
    void ReverseWinding();
    bool ContainsTriangle(Ref<IndexArray> tri) const;
    // The triangle lists are equal entry by entry.
    bool Equals(const Ref<MeshFace>& other) const;
    bool Equals(System::Object* other) override;
    int32_t GetHashCode() override;
    // Eight named values; the material goes by name, so a face without one raises
    // NullReferenceException (and the projection group is never written).
    void WriteSerializedValues(Ref<SerializationInfo> record, StreamingContext context) const;
    std::string TrianglesToString() const;
    std::string DebugDescription() const;
    std::string Text() const { return TrianglesToString(); }
    Mirel::ScriptRuntime::Ref<System::String> ToString() override;

    static Ref<IndexArray> AllTriangles(Ref<FaceList> faces);
    static Ref<IndexArray> AllTriangles(Ref<FaceArray> faces);
    static Ref<IndexArray> AllUniqueIndices(Ref<FaceArray> faces);
    static Ref<IndexArray> AllUniqueIndices(Ref<FaceList> faces);
};

} // namespace Kits::MeshModelling
