#pragma once

#include "Kits/MeshCombining/MeshMergerBase.h"
#include "Kits/MeshCombining/SingleMeshMerger.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedDictionary.h"
#include "Platform/ScriptRuntime/ManagedList.h"

#include <cstdint>

// A merger that spreads its objects over as many merged meshes as a vertex limit needs: each part
// is a single-mesh merger with its own mesh and renderer child under the common output object.
// An add/remove assigns removals to the parts holding them, places each new object first-fit in
// the first part with room (making a part when none has), then lets only the changed parts run a
// pass; writes go to the parts changed since their last write. Plain script object; main thread.
namespace Kits::MeshCombining
{
using Mirel::ScriptRuntime::Ref;

class SplitMeshMerger : public MeshMergerBase
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(SplitMeshMerger, MeshMergerBase, "Kits.MeshCombining", "SplitMeshMerger")
    class SplitMeshPart;
    using PartList = System::Collections::Generic::List<Ref<SplitMeshPart>>;
    using PartMap = System::Collections::Generic::Dictionary<int32_t, Ref<SplitMeshPart>>;

    SplitMeshMerger();

    MIREL_FIELD(Ref<PartMap>, partByObjectId);
    MIREL_FIELD(Ref<PartList>, parts);
    MIREL_FIELD_F(int32_t, m_MaxVerticesPerMesh, Mirel::ScriptRuntime::kFieldPrivate) = 65535;
    MIREL_STATIC_FIELD(Ref<GameObjectArray>, noObjects);
    MIREL_STATIC_FIELD(Ref<IdArray>, noIds);

    void set_logLevel(MergeLogLevel value) override;
    void set_validationLevel(MergeValidationLevel value) override;
    int32_t get_maxVerticesPerMesh() { return m_MaxVerticesPerMesh; }
    // Ignored while objects are merged; 2 or less and 65536 or more are refused with an error.
    void set_maxVerticesPerMesh(int32_t value);

    int32_t MergedObjectCount() { return partByObjectId->Count(); }
    int32_t VertexCountOf(const Ref<MirelEngine::GameObject>& object);
    int32_t VertexCountOf(int32_t instanceId) override;
    Ref<GameObjectList> MergedObjectsCopy();
    int32_t ResultLightmapIndex() override;
    bool ContainsObject(Ref<MirelEngine::GameObject> object) override;
    bool CheckAtlasResult();

    using MeshMergerBase::WriteMesh;
    void WriteMesh(Ref<SecondaryUvGenerator> generator) override;
    void WriteMesh(bool triangles, bool vertices, bool normals, bool tangents, bool uvs, bool colors, bool extraUvs,
                   bool secondaryUvs, bool bones, Ref<SecondaryUvGenerator> generator) override;
    void RefreshObjects(Ref<GameObjectArray> objects, bool recalculateBounds, bool vertices, bool normals,
                        bool tangents, bool uvs, bool extraUvs, bool secondaryUvs, bool colors, bool skinning) override;
    bool AddAndRemove(Ref<GameObjectArray> add, Ref<GameObjectArray> remove, bool hideSources) override;
    bool AddAndRemoveByIds(Ref<GameObjectArray> add, Ref<IdArray> removeIds, bool hideSources) override;
    void RefitSkinnedBounds() override;
    void RefitSkinnedBoundsToBones() override;
    void RefitSkinnedBoundsToObjects() override;
    void ResetBuffers() override;
    void EmptyMergedMesh() override { DiscardMergedMesh(); }
    void DiscardMergedMesh() override;
    void DiscardMergedMeshWith(Ref<AtlasEditorServices> services) override;

    bool CheckAddRemoveLists(const Ref<GameObjectArray>& add, const Ref<IdArray>& removeIds);
    void AssignToParts(Ref<GameObjectArray> add, Ref<IdArray> removeIds);
    void ConfigurePartMerger(const Ref<SingleMeshMerger>& merger);
    bool ApplyToParts(const Ref<GameObjectArray>& add, bool hideSources);
    bool IsEmptyAfterRemovals(const Ref<SplitMeshPart>& part);

private:
    void Discard(const Ref<AtlasEditorServices>& services);
};

// One merged mesh of a split merger and what the current add/remove asks of it.
class SplitMeshMerger::SplitMeshPart final : public System::Object
{
    MIREL_NESTED_CLASS(SplitMeshPart, System::Object, SplitMeshMerger, "SplitMeshPart")
    using IdList = System::Collections::Generic::List<int32_t>;

    static Ref<SplitMeshPart> Make(int32_t maxVertices);

    MIREL_FIELD(Ref<SingleMeshMerger>, merger);
    MIREL_FIELD(int32_t, freeVertices) = 0;
    MIREL_FIELD(int32_t, releasedVertices) = 0;
    MIREL_FIELD(int32_t, claimedVertices) = 0;
    MIREL_FIELD(Ref<GameObjectList>, objectsToAdd);
    MIREL_FIELD(Ref<IdList>, idsToRemove);
    MIREL_FIELD(Ref<GameObjectList>, objectsToRefresh);
    MIREL_FIELD(bool, dirty) = false;
};

} // namespace Kits::MeshCombining
