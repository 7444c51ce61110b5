#pragma once

#include "Kits/MeshCombining/Atlas/AtlasEditorServices.h"
#include "Kits/MeshCombining/AtlasResultAsset.h"
#include "Kits/MeshCombining/Components/MergeComponentBase.h"
#include "Kits/MeshCombining/MeshMergerBase.h"
#include "Kits/MeshCombining/SingleMeshMerger.h"
#include "Kits/MeshCombining/SplitMeshMerger.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Core/GameObject.h"

#include <cstdint>

// The script components through which a scene merges the meshes of many objects: into one mesh
// (single) or into as many as the vertex limit needs (split). They keep the source list (or take
// the serving atlas builder's), name their merger after their game object and forward every
// operation to it. No engine messages; main thread.
namespace Kits::MeshCombining
{
using Mirel::ScriptRuntime::Ref;
class AtlasBuilderComponent;

class MeshMergeComponentBase : public MergeComponentBase
{
    MIREL_CLASS(MeshMergeComponentBase, MergeComponentBase, "Kits.MeshCombining", "MeshMergeComponentBase")
    using GameObjectArray = MeshMergerBase::GameObjectArray;
    using IdArray = MeshMergerBase::IdArray;
    using SecondaryUvGenerator = MeshMergerBase::SecondaryUvGenerator;

    MIREL_FIELD(Ref<GameObjectList>, sourceObjects);
    MIREL_FIELD(bool, useAtlasBuilderSources) = true;
    // Kept with the component; nothing reads it.
    MIREL_FIELD(bool, optionFlag) = true;

    Ref<AtlasResultAsset> get_atlasResult() override { return get_merger()->get_atlasResult(); }
    void set_atlasResult(Ref<AtlasResultAsset> value) override { get_merger()->set_atlasResult(value); }
    // The serving atlas builder's sources when so set (none found: a warning and an empty list),
    // else the own list.
    Ref<GameObjectList> GetSourceObjects() override;
    virtual Ref<MeshMergerBase> get_merger() = 0;
    virtual void EmptyMergedMesh() { get_merger()->EmptyMergedMesh(); }
    virtual void DiscardMergedMesh() { get_merger()->DiscardMergedMesh(); }
    virtual void DiscardMergedMeshWith(Ref<AtlasEditorServices> services)
    {
        get_merger()->DiscardMergedMeshWith(services);
    }
    virtual int32_t MergedObjectCount() = 0;
    virtual int32_t VertexCountOf(Ref<MirelEngine::GameObject> object) = 0;
    virtual bool AddAndRemove(Ref<GameObjectArray> add, Ref<GameObjectArray> remove, bool hideSourceRenderers) = 0;
    virtual bool AddAndRemoveByIds(Ref<GameObjectArray> add, Ref<IdArray> removeIds, bool hideSourceRenderers) = 0;
    virtual void WriteMesh(Ref<SecondaryUvGenerator> generator);
    virtual void WriteMesh(bool triangles, bool vertices, bool normals, bool tangents, bool uvs, bool colors,
                           bool extraUvs, bool secondaryUvs, bool bones, Ref<SecondaryUvGenerator> generator);
    virtual bool ContainsObject(Ref<MirelEngine::GameObject> object) { return get_merger()->ContainsObject(object); }
    virtual void RefreshObjects(Ref<GameObjectArray> objects, bool recalculateBounds, bool vertices, bool normals,
                                bool tangents, bool uvs, bool extraUvs, bool secondaryUvs, bool colors, bool skinning);
    virtual void RefitSkinnedBounds();
    virtual void RefitSkinnedBoundsToBones();
    virtual void RefitSkinnedBoundsToObjects();
    // False, with a warning, when the merger writes no scene object or its output has no skinned
    // renderer.
    virtual bool CanRefitSkinnedBounds();

    // Enables or disables the renderer of every source object.
    void ShowSourceRenderers(bool show);
    // The atlas builder on the component's object, else on its parent.
    static Ref<AtlasBuilderComponent> FindAtlasBuilder(const Ref<MirelEngine::Component>& component);

    MIREL_METHOD(GetSourceObjects)
    MIREL_METHOD(get_merger)
    MIREL_METHOD(EmptyMergedMesh)
    MIREL_METHOD(DiscardMergedMesh)
    MIREL_METHOD(DiscardMergedMeshWith)
    MIREL_METHOD(MergedObjectCount)
    MIREL_METHOD(VertexCountOf)
    MIREL_METHOD(AddAndRemove)
    MIREL_METHOD(AddAndRemoveByIds)
    MIREL_METHOD(ContainsObject)
    MIREL_METHOD(RefreshObjects)
    MIREL_METHOD(RefitSkinnedBounds)
    MIREL_METHOD(RefitSkinnedBoundsToBones)
    MIREL_METHOD(RefitSkinnedBoundsToObjects)
    MIREL_METHOD(CanRefitSkinnedBounds)
    MIREL_METHOD(ShowSourceRenderers)
    MIREL_METHOD(FindAtlasBuilder)

    static constexpr const char* kNameSuffix = " (merged)";

protected:
    // Gives the merger the display name the forwarded writes and merges carry.
    void NameMerger();
};

class SingleMeshMergeComponent : public MeshMergeComponentBase
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(SingleMeshMergeComponent, MeshMergeComponentBase, "Kits.MeshCombining",
                                    "SingleMeshMergeComponent")
    SingleMeshMergeComponent();
    MIREL_FIELD(Ref<SingleMeshMerger>, merger);

    Ref<MeshMergerBase> get_merger() override { return Ref<MeshMergerBase>(merger.Get()); }
    int32_t MergedObjectCount() override { return merger->MergedObjectCount(); }
    int32_t VertexCountOf(Ref<MirelEngine::GameObject> object) override { return merger->VertexCountOf(object); }
    bool AddAndRemove(Ref<GameObjectArray> add, Ref<GameObjectArray> remove, bool hideSourceRenderers) override;
    bool AddAndRemoveByIds(Ref<GameObjectArray> add, Ref<IdArray> removeIds, bool hideSourceRenderers) override;
    void EnsureOutputObject() { merger->EnsureOutputObject(nullptr, false); }
    bool SetObjectsVisible(Ref<GameObjectArray> show, Ref<GameObjectArray> hide)
    {
        return merger->SetObjectsVisible(show, hide);
    }
    void WriteVisibleTriangles() { merger->WriteVisibleTriangles(); }
    MIREL_METHOD(EnsureOutputObject)
    MIREL_METHOD(SetObjectsVisible)
    MIREL_METHOD(WriteVisibleTriangles)
};

class SplitMeshMergeComponent : public MeshMergeComponentBase
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(SplitMeshMergeComponent, MeshMergeComponentBase, "Kits.MeshCombining",
                                    "SplitMeshMergeComponent")
    SplitMeshMergeComponent();
    MIREL_FIELD(Ref<SplitMeshMerger>, merger);

    Ref<MeshMergerBase> get_merger() override { return Ref<MeshMergerBase>(merger.Get()); }
    int32_t MergedObjectCount() override { return merger->MergedObjectCount(); }
    int32_t VertexCountOf(Ref<MirelEngine::GameObject> object) override { return merger->VertexCountOf(object); }
    // Both first give the merger an output object named after this one when it has none.
    bool AddAndRemove(Ref<GameObjectArray> add, Ref<GameObjectArray> remove, bool hideSourceRenderers) override;
    bool AddAndRemoveByIds(Ref<GameObjectArray> add, Ref<IdArray> removeIds, bool hideSourceRenderers) override;

    static constexpr const char* kOutputPrefix = "Merged parts of ";

private:
    void EnsureOutput();
};

} // namespace Kits::MeshCombining
