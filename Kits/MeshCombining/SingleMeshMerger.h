#pragma once

#include "Kits/MeshCombining/AtlasResultAsset.h"
#include "Kits/MeshCombining/MergeUtil.h"
#include "Kits/MeshCombining/MeshMergerBase.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedDictionary.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/Material.h"
#include "ScriptAPI/Graphics/Mesh.h"
#include "ScriptAPI/Graphics/Renderer.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/Matrix4x4.h"
#include "ScriptAPI/Math/Rect.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Math/Vector3.h"
#include "ScriptAPI/Math/Vector4.h"

#include <cstdint>
#include <string>

// One merged mesh made from many source objects. The merger keeps per-vertex buffers of every
// source (positions baked into world space, or kept in the source's space for skinned output;
// normals, tangents, atlas-remapped and secondary uvs, colours, skin data) and one entry per
// object with its vertex, bone and triangle ranges. An add/remove pass rebuilds every buffer once
// at its final size under 65534 vertices; a refresh overwrites moved objects' ranges in place;
// only the write operations copy chosen buffers into the engine mesh, shown by a renderer on a
// child of the output object. Plain script object, made by the baker components; main thread.
namespace Kits::MeshCombining
{
using Mirel::ScriptRuntime::Ref;

// One source object in the merged mesh; entries order themselves by first vertex.
class MergedObjectEntry : public System::Object
{
    MIREL_CLASS(MergedObjectEntry, System::Object, "Kits.MeshCombining", "MergedObjectEntry")
    using IndexArray = Mirel::ScriptRuntime::ManagedArray<int32_t>;
    using IndexLists = Mirel::ScriptRuntime::ManagedArray<Ref<IndexArray>>;
    using RectArray = Mirel::ScriptRuntime::ManagedArray<MirelEngine::Rect>;

    MIREL_FIELD(int32_t, objectId) = 0;
    MIREL_FIELD(Ref<System::String>, label);
    MIREL_FIELD(int32_t, firstVertex) = 0;
    MIREL_FIELD(int32_t, vertexCount) = 0;
    MIREL_FIELD(int32_t, firstBone) = 0;
    MIREL_FIELD(int32_t, boneCount) = 0;
    MIREL_FIELD(int32_t, lightmapSlot) = -1;
    MIREL_FIELD(MirelEngine::Vector4, lightmapScaleOffset){1.0f, 1.0f, 0.0f, 0.0f};
    MIREL_FIELD(bool, visible) = true;
    MIREL_FIELD(bool, flipWinding) = false;
    MIREL_FIELD(Ref<IndexArray>, triangleStarts);
    MIREL_FIELD(Ref<IndexArray>, triangleCounts);
    MIREL_FIELD(Ref<IndexArray>, targetSubmeshes);
    MIREL_FIELD(Ref<RectArray>, materialRects);
    MIREL_FIELD(Ref<RectArray>, sourceUvRects);
    MIREL_FIELD(Ref<IndexLists>, pendingTriangles);
    MIREL_FIELD(bool, markedForRemoval) = false;

    int32_t CompareTo(const Ref<MergedObjectEntry>& other) const { return firstVertex - other->firstVertex; }
    std::string LabelText() const { return label.IsNull() ? std::string() : label->ToUTF8(); }
};

class SingleMeshMerger : public MeshMergerBase
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(SingleMeshMerger, MeshMergerBase, "Kits.MeshCombining", "SingleMeshMerger")
    using EntryList = System::Collections::Generic::List<Ref<MergedObjectEntry>>;
    using EntryMap = System::Collections::Generic::Dictionary<int32_t, Ref<MergedObjectEntry>>;
    using VertexArray = MirelEngine::Mesh::VertexArray;
    using Vector2Array = MirelEngine::Mesh::Vector2Array;
    using Vector4Array = MirelEngine::Mesh::Vector4Array;
    using ColorArray = MirelEngine::Mesh::ColorArray;
    using MatrixArray = MirelEngine::Mesh::MatrixArray;
    using BoneWeightArray = MirelEngine::Mesh::BoneWeightArray;
    using IndexArray = MergedObjectEntry::IndexArray;
    using IndexLists = MergedObjectEntry::IndexLists;
    using MaterialArray = MirelEngine::Material::MaterialArray;
    using RectMap = AtlasResultAsset::RectMap;
    using GroupMap = System::Collections::Generic::Dictionary<Ref<MirelEngine::Material>, int32_t>;
    using AnalysisArray = Mirel::ScriptRuntime::ManagedArray<MeshUvAnalysis>;
    using AnalysisCache = System::Collections::Generic::Dictionary<int32_t, Ref<AnalysisArray>>;

    // The most vertices a merged mesh holds (not 65535).
    static constexpr int32_t kMaxVertices = 65534;

    SingleMeshMerger();

    MIREL_FIELD(Ref<GameObjectList>, mergedObjects);
    MIREL_FIELD(int32_t, sharedLightmapIndex) = -1;
    MIREL_FIELD(Ref<EntryList>, entries);
    MIREL_FIELD(Ref<EntryMap>, entryByObjectId);
    MIREL_FIELD(Ref<VertexArray>, vertexBuffer);
    MIREL_FIELD(Ref<VertexArray>, normalBuffer);
    MIREL_FIELD(Ref<Vector4Array>, tangentBuffer);
    MIREL_FIELD(Ref<Vector2Array>, uvBuffer);
    MIREL_FIELD(Ref<Vector2Array>, extraUvBuffer);
    MIREL_FIELD(Ref<Vector2Array>, secondaryUvBuffer);
    MIREL_FIELD(Ref<ColorArray>, colorBuffer);
    MIREL_FIELD(Ref<MatrixArray>, bindPoseBuffer);
    MIREL_FIELD(Ref<TransformArray>, boneBuffer);
    MIREL_FIELD(Ref<MirelEngine::Mesh>, mergedMesh);
    MIREL_FIELD(Ref<IndexLists>, triangleBuffers);
    MIREL_FIELD(Ref<BoneWeightArray>, boneWeightBuffer);
    MIREL_FIELD(Ref<GameObjectArray>, noObjects);
    MIREL_FIELD(Ref<IdArray>, noIds);
    MIREL_FIELD(MirelEngine::Vector2, fallbackUv){0.5f, 0.5f};

    // --- Settings this merger watches ---
    void set_atlasResult(Ref<AtlasResultAsset> value) override;
    void set_outputObject(Ref<MirelEngine::GameObject> value) override;
    void set_rendererKind(MergeRendererKind value) override;

    // --- State and membership (add/remove pass: SingleMeshMerger.cpp) ---
    Ref<MergedObjectEntry> EntryFor(int32_t instanceId) { return entryByObjectId->Get(instanceId); }
    void AddEntryFor(int32_t instanceId, const Ref<MergedObjectEntry>& entry) { entryByObjectId->Add(instanceId, entry); }
    bool RemoveEntryFor(int32_t instanceId) { return entryByObjectId->Remove(instanceId); }
    bool TryGetEntry(int32_t instanceId, Ref<MergedObjectEntry>& entry) { return entryByObjectId->TryGetValue(instanceId, entry); }
    int32_t EntryCount() { return entryByObjectId->Count(); }
    void ClearEntryIndex() { entryByObjectId->Clear(); }
    bool HoldsObjectId(int32_t instanceId) { return entryByObjectId->ContainsKey(instanceId); }
    int32_t MergedObjectCount() { return mergedObjects->Count(); }
    Ref<GameObjectList> MergedObjectsCopy();
    Ref<MirelEngine::Mesh> MeshOrCreate();
    Ref<TransformArray> get_boneBuffer() { return boneBuffer; }
    int32_t ResultLightmapIndex() override;
    virtual int32_t VertexCountOf(const Ref<MirelEngine::GameObject>& object);
    int32_t VertexCountOf(int32_t instanceId) override;
    void SyncWithMesh();
    bool CheckAtlasResult();
    bool CheckChannels();
    bool MapSubmeshes(const Ref<MirelEngine::Mesh>& mesh, const Ref<MergedObjectEntry>& entry,
                      const Ref<MaterialArray>& materials, const Ref<GroupMap>& groups);
    bool CollectSourceUvRects(const Ref<MirelEngine::Mesh>& mesh, const Ref<MergedObjectEntry>& entry,
                              const Ref<MaterialArray>& materials, const Ref<AnalysisCache>& cache);
    // Marks objects shown or hidden for the next write; false, changing nothing, when one of them
    // is not merged.
    bool SetObjectsVisible(Ref<GameObjectArray> show, Ref<GameObjectArray> hide);
    // Adds the objects and removes the ids in one pass; true when the buffers were rebuilt. A
    // failed pass leaves the buffers, the entries and the sources' renderers as they were.
    bool IntegrateObjects(Ref<GameObjectArray> add, Ref<IdArray> removeIds, bool hideSources);

    // --- Channel readers (SingleMeshMergerChannels.cpp): always one value per vertex ---
    Ref<VertexArray> ReadNormals(const Ref<MirelEngine::Mesh>& mesh);
    Ref<Vector4Array> ReadTangents(const Ref<MirelEngine::Mesh>& mesh);
    static void ComputeTangents(const Ref<IndexLists>& triangles, const Ref<VertexArray>& vertices,
                                const Ref<Vector2Array>& uvs, const Ref<VertexArray>& normals,
                                const Ref<Vector4Array>& tangents);
    Ref<Vector2Array> ReadUvs(const Ref<MirelEngine::Mesh>& mesh);
    Ref<Vector2Array> ReadSecondaryUvs(const Ref<MirelEngine::Mesh>& mesh);
    Ref<ColorArray> ReadColors(const Ref<MirelEngine::Mesh>& mesh);
    static Ref<TransformArray> ReadBones(const Ref<MirelEngine::Renderer>& renderer);
    static Ref<MatrixArray> ReadBindPoses(const Ref<MirelEngine::Renderer>& renderer);
    static Ref<BoneWeightArray> ReadBoneWeights(const Ref<MirelEngine::Renderer>& renderer, int32_t vertexCount);
    int32_t CountBones(const Ref<MirelEngine::Renderer>& renderer);
    static bool IsMirrored(const MirelEngine::Matrix4x4& matrix);

    // --- Per-object channel transfer ---
    void CopyUvsIntoAtlas(const Ref<MergedObjectEntry>& entry, const Ref<MirelEngine::Mesh>& mesh, int32_t firstVertex);
    void TransferSecondaryUvs(const Ref<MergedObjectEntry>& entry, const Ref<MirelEngine::Mesh>& mesh, int32_t firstVertex);
    int32_t TransferSkinning(const Ref<MirelEngine::GameObject>& object, const Ref<MergedObjectEntry>& entry,
                             int32_t firstVertex, int32_t firstBone);

    // --- Writing and resetting (SingleMeshMergerWrite.cpp) ---
    using MeshMergerBase::WriteMesh;
    void WriteMesh(Ref<SecondaryUvGenerator> generator) override;
    void WriteMesh(bool triangles, bool vertices, bool normals, bool tangents, bool uvs, bool colors, bool extraUvs,
                   bool secondaryUvs, bool bones, Ref<SecondaryUvGenerator> generator) override;
    void WriteVisibleTriangles();
    // The stored lists when every object is visible, else new lists of the visible objects'.
    Ref<IndexLists> VisibleTriangleLists();
    bool CheckOutputTarget();
    void ResetBuffers() override;
    void EmptyMergedMesh() override;
    void DiscardMergedMesh() override;
    void DiscardMergedMeshWith(Ref<AtlasEditorServices> services) override;

    // --- Refresh in place (SingleMeshMergerRefresh.cpp): no buffer is reallocated ---
    void RefreshObjects(Ref<GameObjectArray> objects, bool recalculateBounds, bool vertices, bool normals,
                        bool tangents, bool uvs, bool extraUvs, bool secondaryUvs, bool colors, bool skinning) override;
    void RefreshObject(const Ref<MirelEngine::GameObject>& object, bool vertices, bool normals, bool tangents, bool uvs,
                       bool extraUvs, bool secondaryUvs, bool colors, bool skinning);

    // --- Entry points and output objects (SingleMeshMergerOutput.cpp) ---
    bool AddAndRemoveByIds(Ref<GameObjectArray> add, Ref<IdArray> removeIds, bool hideSources) override;
    bool AddAndRemove(Ref<GameObjectArray> add, Ref<GameObjectArray> remove, bool hideSources) override;
    bool ContainsObject(Ref<MirelEngine::GameObject> object) override;
    void RefitSkinnedBounds() override { RefitSkinnedBoundsToObjects(); }
    void RefitSkinnedBoundsToBones() override;
    void RefitSkinnedBoundsToObjects() override;
    // The output object (made when missing) and its renderer child, stored in outputRenderer.
    Ref<MirelEngine::Renderer> EnsureOutputObject(Ref<GameObjectArray> sources, bool newChild);
    static Ref<MirelEngine::Renderer> BuildOutputHierarchy(const Ref<SingleMeshMerger>& merger,
                                                           const Ref<MirelEngine::GameObject>& output,
                                                           const Ref<MirelEngine::Mesh>& mesh, bool newChild,
                                                           const Ref<GameObjectArray>& sources);

    static constexpr const char* kOutputPrefix = "Merged ";
    static constexpr const char* kChildSuffix = " (mesh)";

};

} // namespace Kits::MeshCombining
