/*
 * Merges the meshes of many objects into one set of vertex, index and bone buffers and can add and
 * remove objects in the same pass. IntegrateObjects checks its input, builds an entry for each new
 * object, sizes new buffers, moves the kept ranges down and appends the new ones; it fills buffers
 * and does not write the mesh itself. Each entry records where its object's data lies, so entries
 * and buffers must change together. The entry list and the object list are parallel by index, and
 * SyncWithMesh has to run before entries are looked up by id.
 */
#include "Kits/MeshCombining/SingleMeshMerger.h"

#include "Kits/MeshCombining/EngineFeatureAdapter.h"
#include "Kits/MeshCombining/MergeBuffers.h"
#include "Kits/MeshCombining/MergeLog.h"
#include "ScriptAPI/Graphics/MeshFilter.h"
#include "ScriptAPI/Graphics/SkinnedMeshRenderer.h"
#include "Platform/ScriptRuntime/TracedVector.h"

#include <algorithm>
#include <string>
#include <vector>

namespace Kits::MeshCombining
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;

namespace
{
bool Alive(const Ref<ME::Object>& object) { return ME::IsAlive(object); }

std::string Name(const Ref<ME::Object>& object) { return MergeUtil::NameOf(object); }

std::string Number(int64_t value) { return std::to_string(value); }

// Positions as points by the full matrix; normals and tangents by its rotation and scale part,
// normalised, the tangents' w kept.
void PlaceInWorld(const ME::Matrix4x4& toWorld, const Ref<ME::Mesh::VertexArray>& positions,
                  const Ref<ME::Mesh::VertexArray>& normals, const Ref<ME::Mesh::Vector4Array>& tangents)
{
    for (ME::Vector3& p : *positions)
        p = toWorld.Matrix4x4MultiplyPoint3x4(p);
    // A null array stands for a channel that is not carried, so normals and tangents are optional
    // while positions are required. The arrays are overwritten in place.
    if (!normals.IsNull())
        for (ME::Vector3& n : *normals)
            n = ME::Vector3NormalizeStatic(toWorld.Matrix4x4MultiplyVector(n));
    if (!tangents.IsNull())
        for (ME::Vector4& t : *tangents)
        {
            const ME::Vector3 xyz = ME::Vector3NormalizeStatic(toWorld.Matrix4x4MultiplyVector(ME::Vector3{t.x, t.y, t.z}));
            t = ME::Vector4{xyz.x, xyz.y, xyz.z, t.w};
        }
}
// Ascending by first vertex, stably, with the object list kept parallel (the list's own sort is
// neither stable nor aware of the second list). Entries stay ordered between passes, so this
// usually only checks.
void SortEntriesWithObjects(const Ref<SingleMeshMerger::EntryList>& entries,
                            const Ref<SingleMeshMerger::GameObjectList>& objects)
{
    const int32_t count = entries->Count();
    bool ordered = true;
    // Stops at the first pair out of order. Equal neighbours count as ordered, since the stable
    // sort would leave them alone anyway.
    for (int32_t i = 1; i < count && ordered; ++i)
        ordered = entries->get_Item(i - 1)->CompareTo(entries->get_Item(i)) <= 0;
    // Lists of different lengths are left untouched, because no common order could keep object i
    // beside entry i.
    if (ordered || objects->Count() != count)
        return;
    std::vector<int32_t> order(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        order[size_t(i)] = i;
    // Sorts positions instead of items, so one order can be applied to both lists. First vertices
    // 40, 0 and 20 give the order 1, 2, 0.
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        return entries->get_Item(a)->CompareTo(entries->get_Item(b)) < 0;
    });
    // The sorted items are gathered in full before anything is written back; writing straight into
    // the lists would overwrite items that are still to be read.
    SR::TracedVector<Ref<MergedObjectEntry>> sortedEntries;
    SR::TracedVector<Ref<ME::GameObject>> sortedObjects;
    for (int32_t i : order)
    {
        sortedEntries.push_back(entries->get_Item(i));
        sortedObjects.push_back(objects->get_Item(i));
    }
    for (int32_t i = 0; i < count; ++i)
    {
        entries->set_Item(i, sortedEntries[size_t(i)]);
        objects->set_Item(i, sortedObjects[size_t(i)]);
    }
}
} // namespace

// The buffers start as empty arrays rather than null, so the first pass can read their lengths and
// add to them without special cases. The two last arrays stand in for null arguments.
SingleMeshMerger::SingleMeshMerger()
{
    mergedObjects = GameObjectList::New();
    entries = EntryList::New();
    entryByObjectId = EntryMap::New();
    vertexBuffer = VertexArray::New(0);
    normalBuffer = VertexArray::New(0);
    tangentBuffer = Vector4Array::New(0);
    uvBuffer = Vector2Array::New(0);
    extraUvBuffer = Vector2Array::New(0);
    secondaryUvBuffer = Vector2Array::New(0);
    colorBuffer = ColorArray::New(0);
    bindPoseBuffer = MatrixArray::New(0);
    boneBuffer = TransformArray::New(0);
    triangleBuffers = IndexLists::New(0);
    boneWeightBuffer = BoneWeightArray::New(0);
    noObjects = GameObjectArray::New(0);
    noIds = IdArray::New(0);
}

void SingleMeshMerger::set_atlasResult(Ref<AtlasResultAsset> value)
{
    // Clearing the result counts as a change too. The warning does not stop the assignment, and
    // the merged uvs are not recomputed here.
    if (mergedObjects->Count() > 0 && !m_AtlasResult.IsNull() && m_AtlasResult.Get() != value.Get() &&
        LogsAt(MergeLogLevel::Warning))
        MergeLog::PlainWarning("The atlas result changes while objects are merged; their uvs keep the old rectangles until re-added");
    m_AtlasResult = value;
}

void SingleMeshMerger::set_outputObject(Ref<ME::GameObject> value)
{
    if (m_OutputObject.Get() != value.Get())
    {
        // The old renderer belonged to the old object. Writing the field directly avoids the
        // replacement warning of set_outputRenderer.
        m_OutputRenderer = nullptr;
        if (!mergedMesh.IsNull() && LogsAt(MergeLogLevel::Warning))
            MergeLog::PlainWarning("The output object changes; the merged mesh is shown by a renderer under the new one");
    }
    m_OutputObject = value;
}

void SingleMeshMerger::set_rendererKind(MergeRendererKind value)
{
    // Weights are stored only by skinned passes, so after a plain merge the two lengths differ. An
    // empty merger has 0 of each and switches silently. The kind changes even when the error is
    // logged.
    if (m_RendererKind == MergeRendererKind::Plain && value == MergeRendererKind::Skinned &&
        boneWeightBuffer->GetLength() != vertexBuffer->GetLength())
        MergeLog::PlainError("Switching to skinned output while merged objects have no bone weights; re-merge them");
    m_RendererKind = value;
}

SingleMeshMerger::GameObjectList* NewListOf(const Ref<SingleMeshMerger::GameObjectList>& list)
{
    SingleMeshMerger::GameObjectList* copy = SingleMeshMerger::GameObjectList::New();
    for (const Ref<ME::GameObject>& object : *list)
        copy->Add(object);
    return copy;
}

// Hands out a new list holding the same objects, so a caller can change it without breaking the
// parallel order with the entries.
Ref<SingleMeshMerger::GameObjectList> SingleMeshMerger::MergedObjectsCopy()
{
    return NewListOf(mergedObjects);
}

Ref<ME::Mesh> SingleMeshMerger::MeshOrCreate()
{
    // Tests for a live mesh rather than a non-null one, so a destroyed mesh is replaced as well.
    if (!Alive(Ref<ME::Object>(mergedMesh.Get())))
        mergedMesh = SR::New<ME::Mesh>();
    return mergedMesh;
}

// With a shared index of 2, KeepExisting and GenerateSecondaryUvs give 2, while Ignore and
// CopySecondaryUvs give -1.
int32_t SingleMeshMerger::ResultLightmapIndex()
{
    const LightmapHandling handling = get_lightmapHandling();
    return handling == LightmapHandling::GenerateSecondaryUvs || handling == LightmapHandling::KeepExisting
               ? sharedLightmapIndex
               : -1;
}

int32_t SingleMeshMerger::VertexCountOf(const Ref<ME::GameObject>& object)
{
    return VertexCountOf(object->EngineObjectGetInstanceID());
}

int32_t SingleMeshMerger::VertexCountOf(int32_t instanceId)
{
    Ref<MergedObjectEntry> entry;
    return TryGetEntry(instanceId, entry) ? entry->vertexCount : -1;
}

void SingleMeshMerger::SyncWithMesh()
{
    // With nothing merged the shared lightmap index is forgotten, so the next object added can set
    // it afresh.
    if (mergedObjects->Count() == 0)
        sharedLightmapIndex = -1;
    if (!Alive(Ref<ME::Object>(mergedMesh.Get())))
    {
        if (LogsAt(MergeLogLevel::Debug))
            MergeLog::ReportDebug(std::string("The merger has no mesh yet; a new one is made"));
        MeshOrCreate();
    }
    // Matching counts are taken to mean that the index is current. Otherwise it is rebuilt by
    // pairing object i with entry i, and the bone weights and index lists are read back from the
    // mesh.
    if (EntryCount() == mergedObjects->Count())
        return;
    ClearEntryIndex();
    for (int32_t i = 0; i < mergedObjects->Count() && i < entries->Count(); ++i)
        AddEntryFor(mergedObjects->get_Item(i)->EngineObjectGetInstanceID(), entries->get_Item(i));
    boneWeightBuffer = mergedMesh->get_boneWeights();
    const int32_t submeshes = mergedMesh->get_subMeshCount();
    triangleBuffers = IndexLists::New(submeshes);
    for (int32_t s = 0; s < submeshes; ++s)
        (*triangleBuffers)[s] = mergedMesh->GetTriangles(s);
}

// Stops at the first failure with one error. A multi-material result needs at least one result
// group, and a single-material one needs a live target material; the pass later relies on both.
bool SingleMeshMerger::CheckAtlasResult()
{
    Ref<AtlasResultAsset> atlas = get_atlasResult();
    if (atlas.IsNull())
    {
        MergeLog::PlainError("The merger has no atlas result");
        return false;
    }
    if (atlas->bakedMaterials.IsNull() || atlas->bakedMaterials->GetLength() == 0)
    {
        MergeLog::PlainError("The atlas result lists no baked materials");
        return false;
    }
    if (atlas->isMultiMaterial && (atlas->targetEntries.IsNull() || atlas->targetEntries->GetLength() == 0))
    {
        MergeLog::PlainError("The multi-material atlas result has no result groups");
        return false;
    }
    if (!atlas->isMultiMaterial && !Alive(Ref<ME::Object>(atlas->targetMaterial.Get())))
    {
        MergeLog::PlainError("The atlas result has no result material");
        return false;
    }
    return true;
}

// Merged objects have no stored data for a channel that was off, so it cannot be switched on for
// them later. Having colours off and wanting them on with 3 objects merged is refused; going from
// on to off is accepted.
bool SingleMeshMerger::CheckChannels()
{
    if (mergedObjects->Count() > 0)
    {
        const bool stored[] = {m_IncludeNormals, m_IncludeTangents, m_IncludeColors, m_IncludeUvs, m_IncludeExtraUvs};
        const bool wanted[] = {get_includeNormals(), get_includeTangents(), get_includeColors(), get_includeUvs(),
                               get_includeExtraUvs()};
        for (size_t i = 0; i < 5; ++i)
            if (!stored[i] && wanted[i])
            {
                MergeLog::PlainError("A vertex channel can be switched on only while the merger is empty");
                return false;
            }
    }
    // Copies the answers of the virtual getters into the fields. The rest of the pass reads the
    // fields, so its buffers keep matching one fixed choice.
    m_IncludeNormals = get_includeNormals();
    m_IncludeTangents = get_includeTangents();
    m_IncludeColors = get_includeColors();
    m_IncludeUvs = get_includeUvs();
    m_IncludeExtraUvs = get_includeExtraUvs();
    return true;
}

bool SingleMeshMerger::MapSubmeshes(const Ref<ME::Mesh>& mesh, const Ref<MergedObjectEntry>& entry,
                                    const Ref<MaterialArray>& materials, const Ref<GroupMap>& groups)
{
    // Sub-meshes without a material are left out, as are materials without a sub-mesh. The two
    // arrays made here run in parallel: the indices of source sub-mesh i and the result sub-mesh
    // they go to.
    const int32_t n = std::min(materials->GetLength(), mesh->get_subMeshCount());
    entry->pendingTriangles = IndexLists::New(std::max(n, 0));
    entry->targetSubmeshes = IndexArray::New(std::max(n, 0));
    Ref<AtlasResultAsset> atlas = get_atlasResult();
    for (int32_t i = 0; i < n; ++i)
    {
        // Stays 0 for a single-material result, whose only result sub-mesh is 0. A failed lookup
        // leaves the entry half filled, so the caller gives up the pass.
        int32_t target = 0;
        if (atlas->isMultiMaterial && !groups->TryGetValue((*materials)[i], target))
        {
            MergeLog::PlainError("The material " + Name(Ref<ME::Object>((*materials)[i].Get())) + " of " + entry->LabelText() +
                                 " is in no result group of the atlas result");
            return false;
        }
        (*entry->targetSubmeshes)[i] = target;
        (*entry->pendingTriangles)[i] = mesh->GetTriangles(i);
        if (LogsAt(MergeLogLevel::Debug))
            MergeLog::ReportDebug(entry->LabelText() + ": sub-mesh " + Number(i) + " goes to result sub-mesh " + Number(target) +
                                  " with " + Number((*entry->pendingTriangles)[i]->GetLength()) + " indices");
    }
    return true;
}

bool SingleMeshMerger::CollectSourceUvRects(const Ref<ME::Mesh>& mesh, const Ref<MergedObjectEntry>& entry,
                                            const Ref<MaterialArray>& materials, const Ref<AnalysisCache>& cache)
{
    if (get_atlasResult().IsNull())
    {
        MergeLog::PlainError("The merger has no atlas result to measure uvs for");
        return false;
    }
    Ref<AnalysisArray> analyses;
    const int32_t id = mesh->EngineObjectGetInstanceID();
    // Results are cached by mesh id, so objects sharing a mesh have it measured once.
    if (!cache->TryGetValue(id, analyses))
    {
        const int32_t submeshes = mesh->get_subMeshCount();
        const int32_t kept = std::min(materials->GetLength(), submeshes);
        entry->sourceUvRects = MergedObjectEntry::RectArray::New(kept);
        analyses = AnalysisArray::New(submeshes);
        // Measures all sub-meshes, not just those this object has materials for, since a later
        // object may use the same mesh with more. With 3 sub-meshes and 2 materials, the entry
        // gets 2 rectangles and the cache 3.
        for (int32_t j = 0; j < submeshes; ++j)
        {
            ME::Rect rect{};
            MergeUtil::MeasureUvRect(mesh, rect, (*analyses)[j], j);
            if (j < kept)
                (*entry->sourceUvRects)[j] = rect;
            (*analyses)[j].uvRect = rect;
        }
        cache->Add(id, analyses);
        return true;
    }
    const int32_t count = std::min(materials->GetLength(), analyses->GetLength());
    entry->sourceUvRects = MergedObjectEntry::RectArray::New(count);
    for (int32_t j = 0; j < count; ++j)
        (*entry->sourceUvRects)[j] = (*analyses)[j].uvRect;
    return true;
}

bool SingleMeshMerger::SetObjectsVisible(Ref<GameObjectArray> show, Ref<GameObjectArray> hide)
{
    if (show.IsNull())
        show = noObjects;
    if (hide.IsNull())
        hide = noObjects;
    SyncWithMesh();
    // Both lists are checked in full before a flag changes, so a refused call alters no
    // visibility. An object that is not alive counts as not merged.
    for (const Ref<GameObjectArray>& list : {hide, show})
        for (const Ref<ME::GameObject>& object : *list)
            if (!Alive(Ref<ME::Object>(object.Get())) || !HoldsObjectId(object->EngineObjectGetInstanceID()))
            {
                if (LogsAt(MergeLogLevel::Warning))
                    MergeLog::PlainWarning("Cannot show or hide " + Name(Ref<ME::Object>(object.Get())) +
                                           ": it is not in the merged mesh");
                return false;
            }
    // Hiding goes first, so an object named in both lists ends up visible.
    for (const Ref<ME::GameObject>& object : *hide)
        EntryFor(object->EngineObjectGetInstanceID())->visible = false;
    for (const Ref<ME::GameObject>& object : *show)
        EntryFor(object->EngineObjectGetInstanceID())->visible = true;
    return true;
}

// Removes and adds objects in one pass. The refusals come first; past the vertex limit check
// nothing returns false, so the exchange of buffers and entries runs through to the end.
bool SingleMeshMerger::IntegrateObjects(Ref<GameObjectArray> add, Ref<IdArray> removeIds, bool hideSources)
{
    if (!CheckAtlasResult() || !CheckChannels() || !CheckOutputTarget())
        return false;
    const MergeRendererKind kind = get_rendererKind();
    const bool skinned = kind == MergeRendererKind::Skinned;
    // Mesh-only output has no renderer to check. A missing, destroyed or differently typed
    // renderer refuses the pass, but one showing another mesh is only reported.
    if (get_outputMode() != MergeOutputMode::MeshOnly && skinned)
    {
        Ref<ME::SkinnedMeshRenderer> output = SR::RefCast<ME::SkinnedMeshRenderer>(get_outputRenderer());
        if (!Alive(Ref<ME::Object>(output.Get())))
        {
            MergeLog::PlainError("Skinned output needs a skinned mesh renderer as the output renderer");
            return false;
        }
        if (output->get_sharedMesh().Get() != mergedMesh.Get())
            MergeLog::PlainError("The skinned output renderer does not show the merged mesh");
    }

    // Copies, so a caller's later change to its arrays cannot reach the pass.
    Ref<GameObjectArray> adding = GameObjectArray::New(add.IsNull() ? 0 : add->GetLength());
    if (!add.IsNull())
        CopyAll(add, adding, 0);
    Ref<IdArray> removing = IdArray::New(removeIds.IsNull() ? 0 : removeIds->GetLength());
    if (!removeIds.IsNull())
        CopyAll(removeIds, removing, 0);
    auto removes = [&](int32_t id) { return std::find(removing->begin(), removing->end(), id) != removing->end(); };

    if (mergedMesh.IsNull())
        ResetBuffers();
    Ref<AtlasResultAsset> atlas = get_atlasResult();
    Ref<RectMap> rects = atlas->MaterialRectMap();
    // Needed before the lookups by id below, which depend on the index, and before the vertex
    // count, which needs a live mesh.
    SyncWithMesh();
    if (mergedMesh->get_vertexCount() > 0 && EntryCount() == 0)
        MergeLog::PlainWarning("The merged mesh has vertices but the merger knows no objects; they will be replaced");

    // The number of result sub-meshes: a multi-material result with 3 groups gives 3 index lists,
    // a single-material one gives 1.
    const int32_t R = atlas->isMultiMaterial ? atlas->targetEntries->GetLength() : 1;
    if (LogsAt(MergeLogLevel::Debug))
        MergeLog::ReportDebug("Pass: adding " + Number(adding->GetLength()) + ", removing " + Number(removing->GetLength()) +
                              ", out-of-range uvs " + Number(atlas->bakedOutOfRangeUvs) + ", multi-material " +
                              Number(atlas->isMultiMaterial) + ", hide sources " + Number(hideSources));

    // Maps each source material to its result group. A material listed in two groups stays with
    // the first, since a later TryAdd does not replace it.
    Ref<GroupMap> groups(GroupMap::New());
    if (atlas->isMultiMaterial)
        for (int32_t j = 0; j < R; ++j)
            for (const Ref<ME::Material>& material : *(*atlas->targetEntries)[j]->inputMaterials)
            {
                if (!Alive(Ref<ME::Object>(material.Get())))
                {
                    MergeLog::PlainError("Result group " + Number(j) + " of the atlas result lists an empty material");
                    return false;
                }
                groups->TryAdd(material, j);
            }

    if (triangleBuffers->GetLength() != R)
    {
        triangleBuffers = IndexLists::New(R);
        for (int32_t k = 0; k < R; ++k)
            (*triangleBuffers)[k] = IndexArray::New(0);
    }

    // The tallies are 64-bit, so the vertex limit is tested against the true sum rather than one
    // that has wrapped.
    int64_t verticesRemoved = 0;
    int64_t bonesRemoved = 0;
    std::vector<int64_t> trianglesRemoved(size_t(R), 0);
    for (int32_t id : *removing)
    {
        Ref<MergedObjectEntry> entry;
        if (!TryGetEntry(id, entry))
        {
            if (LogsAt(MergeLogLevel::Warning))
                MergeLog::PlainWarning("The id " + Number(id) + " to remove is not in the merged mesh");
            continue;
        }
        verticesRemoved += entry->vertexCount;
        if (skinned)
            bonesRemoved += entry->boneCount;
        for (int32_t k = 0; k < R && k < entry->triangleCounts->GetLength(); ++k)
            trianglesRemoved[size_t(k)] += (*entry->triangleCounts)[k];
    }

    // New entries, each paired with the object it was built from.
    // Managed lists, so the collector sees the new entries while the pass allocates.
    Ref<EntryList> made(EntryList::New());
    Ref<GameObjectList> madeFrom(GameObjectList::New());
    // Lives for this pass only, so a mesh edited between passes is measured again.
    Ref<AnalysisCache> uvCache(AnalysisCache::New());
    int64_t verticesAdded = 0;
    int64_t bonesAdded = 0;
    std::vector<int64_t> trianglesAdded(size_t(R), 0);
    // Two outcomes besides success: an object already merged or with a material outside the atlas
    // is set to null and skipped, whereas missing materials, a missing or unreadable mesh or a
    // failed mapping ends the whole pass.
    for (int32_t i = 0; i < adding->GetLength(); ++i)
    {
        Ref<ME::GameObject> object = (*adding)[i];
        const int32_t id = object->EngineObjectGetInstanceID();
        const std::string name = Name(Ref<ME::Object>(object.Get()));
        // Taken earlier in this list counts as merged too: a second entry for the same id would
        // break the index after the buffers were already replaced.
        bool takenInThisPass = false;
        for (const Ref<MergedObjectEntry>& earlier : *made)
            takenInThisPass = takenInThisPass || earlier->objectId == id;
        // A held object whose id is also being removed is let through: its old entry goes and a
        // new one is built, which refreshes it in a single pass.
        if ((HoldsObjectId(id) && !removes(id)) || takenInThisPass)
        {
            if (LogsAt(MergeLogLevel::Warning))
                MergeLog::PlainWarning("The object " + name + " is merged already; it is not added again");
            (*adding)[i] = nullptr;
            continue;
        }
        Ref<MergedObjectEntry> entry(SR::New<MergedObjectEntry>());
        Ref<MaterialArray> materials = MergeUtil::ResolveMaterials(object);
        if (materials.IsNull())
        {
            MergeLog::PlainError("The object " + name + " has no materials to merge");
            (*adding)[i] = nullptr;
            return false;
        }
        Ref<ME::Mesh> mesh = MergeUtil::ResolveMesh(object);
        if (!Alive(Ref<ME::Object>(mesh.Get())))
        {
            MergeLog::PlainError("The object " + name + " has no mesh to merge");
            (*adding)[i] = nullptr;
            return false;
        }
        if (EngineFeatureAdapter::IsUnreadableInPlay(mesh))
        {
            MergeLog::PlainError("The mesh of " + name + " is not readable while playing");
            (*adding)[i] = nullptr;
            return false;
        }
        entry->materialRects = MergedObjectEntry::RectArray::New(materials->GetLength());
        // Runs on after a missing material, so the log names each one. The nulled slot then drops
        // the object before an entry is listed for it.
        for (int32_t m = 0; m < materials->GetLength(); ++m)
        {
            ME::Rect rect{};
            if (rects->TryGetValue((*materials)[m], rect))
                (*entry->materialRects)[m] = rect;
            else
            {
                MergeLog::PlainError("The material " + Name(Ref<ME::Object>((*materials)[m].Get())) + " of " + name +
                                     " is not in the atlas result");
                (*adding)[i] = nullptr;
            }
        }
        if ((*adding)[i].IsNull())
            continue;

        made->Add(entry);
        madeFrom->Add(object);
        entry->label = MergeLog::New(name + " #" + Number(id));
        entry->objectId = id;
        entry->vertexCount = mesh->get_vertexCount();
        Ref<ME::Renderer> renderer = MergeUtil::ResolveRenderer(object);
        entry->boneCount = CountBones(renderer);

        const int32_t lightmap = renderer->get_lightmapIndex();
        // While the index is -1 the next added object sets it. When lightmaps are kept, objects
        // with another index are still merged and only warned about.
        if (sharedLightmapIndex == -1)
            sharedLightmapIndex = lightmap;
        if (get_lightmapHandling() == LightmapHandling::KeepExisting && LogsAt(MergeLogLevel::Warning))
        {
            if (lightmap != sharedLightmapIndex)
                MergeLog::PlainWarning("The object " + name + " uses another lightmap than the merged mesh");
            if (!EngineFeatureAdapter::IsActiveInScene(object))
                MergeLog::PlainWarning("The object " + name + " is inactive; its lightmap data may be missing");
            if (lightmap == -1)
                MergeLog::PlainWarning("The object " + name + " has no lightmap to keep");
        }
        entry->lightmapSlot = lightmap;
        entry->lightmapScaleOffset = EngineFeatureAdapter::LightmapScaleOffsetOf(renderer);

        // Must come before the triangle tally below, which reads the index lists and targets
        // filled in here.
        if (!MapSubmeshes(mesh, entry, materials, groups))
            return false;
        // One count and one start per result sub-mesh. The counts begin at zero and grow as the
        // object's sub-meshes are appended.
        entry->triangleCounts = IndexArray::New(R);
        entry->triangleStarts = IndexArray::New(R);
        if (atlas->bakedOutOfRangeUvs && !CollectSourceUvRects(mesh, entry, materials, uvCache))
            return false;

        if (skinned)
            bonesAdded += entry->boneCount;
        verticesAdded += entry->vertexCount;
        for (int32_t s = 0; s < entry->pendingTriangles->GetLength(); ++s)
            trianglesAdded[size_t((*entry->targetSubmeshes)[s])] += (*entry->pendingTriangles)[s]->GetLength();
        // Recorded now and applied when the indices are appended: a mirroring transform reverses
        // the winding, which would turn the triangles inside out.
        entry->flipWinding = IsMirrored(object->get_transform()->get_localToWorldMatrix());
    }

    // What is held plus what comes minus what goes: 40 bind poses, 15 added and 10 removed make
    // 45. Triangles and vertices are reckoned the same way.
    const int64_t newBones = bonesAdded + bindPoseBuffer->GetLength() - bonesRemoved;
    std::vector<int64_t> newTriangles(static_cast<size_t>(R));
    for (int32_t k = 0; k < R; ++k)
        newTriangles[size_t(k)] = trianglesAdded[size_t(k)] + (*triangleBuffers)[k]->GetLength() - trianglesRemoved[size_t(k)];
    if (LogsAt(MergeLogLevel::Debug))
    {
        MergeLog::ReportDebug("Bones: " + Number(newBones));
        for (int32_t k = 0; k < R; ++k)
            MergeLog::ReportDebug("Indices of result sub-mesh " + Number(k) + ": " + Number(newTriangles[size_t(k)]));
    }
    // The limit applies to the net result, so a pass that also removes objects can add more. It is
    // tested before the new buffers are allocated.
    const int64_t newVertices = verticesAdded + vertexBuffer->GetLength() - verticesRemoved;
    if (newVertices > kMaxVertices)
    {
        MergeLog::PlainError("The merged mesh would have " + Number(newVertices) + " vertices, more than " +
                             Number(kMaxVertices) + "; nothing was merged");
        return false;
    }

    const int32_t V = int32_t(newVertices);
    Ref<VertexArray> positions = VertexArray::New(V);
    // A channel that is off gets a null array, and the copying steps below use that as their test.
    Ref<VertexArray> normals = m_IncludeNormals ? Ref<VertexArray>(VertexArray::New(V)) : nullptr;
    Ref<Vector4Array> tangents = m_IncludeTangents ? Ref<Vector4Array>(Vector4Array::New(V)) : nullptr;
    Ref<Vector2Array> uvs = m_IncludeUvs ? Ref<Vector2Array>(Vector2Array::New(V)) : nullptr;
    Ref<Vector2Array> extraUvs = m_IncludeExtraUvs ? Ref<Vector2Array>(Vector2Array::New(V)) : nullptr;
    Ref<ColorArray> colors = m_IncludeColors ? Ref<ColorArray>(ColorArray::New(V)) : nullptr;
    const bool secondary = UsesSecondaryUvs();
    Ref<Vector2Array> secondaryUvs = secondary ? Ref<Vector2Array>(Vector2Array::New(V)) : nullptr;
    Ref<BoneWeightArray> weights = BoneWeightArray::New(V);
    Ref<MatrixArray> bindPoses = MatrixArray::New(int32_t(newBones));
    Ref<TransformArray> bones = TransformArray::New(int32_t(newBones));
    Ref<IndexLists> lists = IndexLists::New(R);
    for (int32_t k = 0; k < R; ++k)
        (*lists)[k] = IndexArray::New(int32_t(newTriangles[size_t(k)]));
    // The next free position in each new index list. The kept entries advance it first and the new
    // ones carry on from there.
    std::vector<int32_t> cursor(size_t(R), 0);

    for (const Ref<MergedObjectEntry>& entry : *entries)
        entry->markedForRemoval = removes(entry->objectId);
    // The loop below counts the removed vertices lying before each kept entry, which is right only
    // when the entries are visited in the order of their first vertex.
    SortEntriesWithObjects(entries, mergedObjects);

    int32_t v = 0;
    int32_t b = 0;
    int32_t verticesBefore = 0;
    int32_t bonesBefore = 0;
    // Closes the gaps left by removed entries. With A of 100 vertices, B of 50 and C of 30,
    // removing B moves C from vertex 150 to 100; verticesBefore is then 50, so C's index 160
    // becomes 110.
    for (const Ref<MergedObjectEntry>& entry : *entries)
    {
        if (entry->markedForRemoval)
        {
            verticesBefore += entry->vertexCount;
            bonesBefore += entry->boneCount;
            if (LogsAt(MergeLogLevel::Debug))
                MergeLog::ReportDebug("Removing " + entry->LabelText());
            continue;
        }
        if (LogsAt(MergeLogLevel::Debug))
            MergeLog::ReportDebug("Keeping " + entry->LabelText() + " at vertex " + Number(v));
        // The old position, read before the entry's first vertex is overwritten at the end of this
        // step.
        const int32_t from = entry->firstVertex;
        const int32_t count = entry->vertexCount;
        CopyRange(vertexBuffer, from, positions, v, count);
        if (!normals.IsNull())
            CopyRange(normalBuffer, from, normals, v, count);
        if (!tangents.IsNull())
            CopyRange(tangentBuffer, from, tangents, v, count);
        if (!uvs.IsNull())
            CopyRange(uvBuffer, from, uvs, v, count);
        if (!extraUvs.IsNull())
            CopyRange(extraUvBuffer, from, extraUvs, v, count);
        if (!colors.IsNull())
            CopyRange(colorBuffer, from, colors, v, count);
        if (!secondaryUvs.IsNull())
            CopyRange(secondaryUvBuffer, from, secondaryUvs, v, count);
        if (skinned)
        {
            // Bone indices drop by the number of removed bones before this entry, just as vertex
            // indices do. The change is made in the old buffer, which the new one replaces after
            // the loop. Entries without a full range of weights are skipped.
            if (bonesBefore != 0 && from >= 0 && from + count <= boneWeightBuffer->GetLength())
                for (int32_t i = from; i < from + count; ++i)
                {
                    ME::BoneWeight& w = (*boneWeightBuffer)[i];
                    w.m_BoneIndex0 -= bonesBefore;
                    w.m_BoneIndex1 -= bonesBefore;
                    w.m_BoneIndex2 -= bonesBefore;
                    w.m_BoneIndex3 -= bonesBefore;
                }
            CopyRange(boneWeightBuffer, from, weights, v, count);
        }
        CopyRange(bindPoseBuffer, entry->firstBone, bindPoses, b, entry->boneCount);
        CopyRange(boneBuffer, entry->firstBone, bones, b, entry->boneCount);
        for (int32_t k = 0; k < R; ++k)
        {
            const int32_t start = (*entry->triangleStarts)[k];
            const int32_t length = (*entry->triangleCounts)[k];
            Ref<IndexArray> old = (*triangleBuffers)[k];
            // Shifts the entry's indices in the old list before copying them. That list is
            // discarded later, and each range is visited once, so no index is shifted twice.
            if (verticesBefore != 0 && start >= 0 && start + length <= old->GetLength())
                for (int32_t i = start; i < start + length; ++i)
                    (*old)[i] -= verticesBefore;
            CopyRange(old, start, (*lists)[k], cursor[size_t(k)], length);
            if (LogsAt(MergeLogLevel::Debug))
                MergeLog::ReportDebug("  sub-mesh " + Number(k) + ": " + Number(length) + " indices at " + Number(cursor[size_t(k)]));
            (*entry->triangleStarts)[k] = cursor[size_t(k)];
            cursor[size_t(k)] += length;
        }
        // Only now, after the copies have used the old positions, does the entry take its new
        // ones.
        entry->firstBone = b;
        entry->firstVertex = v;
        b += entry->boneCount;
        v += count;
    }

    // Walks backwards, so removing an item does not move those still to be visited. Both lists
    // lose the same position and stay parallel. The copying loop has to be over, since it iterates
    // this list.
    for (int32_t i = entries->Count() - 1; i >= 0; --i)
    {
        Ref<MergedObjectEntry> entry = entries->get_Item(i);
        if (!entry->markedForRemoval)
            continue;
        RemoveEntryFor(entry->objectId);
        mergedObjects->RemoveAt(i);
        entries->RemoveAt(i);
    }

    // The new buffers take over with the kept data in front and room for the new objects behind
    // it. A channel that is off leaves its old buffer in place.
    vertexBuffer = positions;
    if (!normals.IsNull())
        normalBuffer = normals;
    if (!tangents.IsNull())
        tangentBuffer = tangents;
    if (!uvs.IsNull())
        uvBuffer = uvs;
    if (!extraUvs.IsNull())
        extraUvBuffer = extraUvs;
    if (!colors.IsNull())
        colorBuffer = colors;
    if (!secondaryUvs.IsNull())
        secondaryUvBuffer = secondaryUvs;
    if (skinned)
        boneWeightBuffer = weights;
    bindPoseBuffer = bindPoses;
    boneBuffer = bones;
    triangleBuffers = lists;

    // Appends the new objects; v, b and the cursors carry on from where the kept entries ended.
    for (int32_t n = 0; n < made->Count(); ++n)
    {
        const Ref<MergedObjectEntry> entry = made->get_Item(n);
        const Ref<ME::GameObject> object = madeFrom->get_Item(n);
        Ref<ME::Mesh> mesh = MergeUtil::ResolveMesh(object);
        Ref<VertexArray> placed = mesh->get_vertices();
        Ref<VertexArray> placedNormals = m_IncludeNormals ? ReadNormals(mesh) : nullptr;
        Ref<Vector4Array> placedTangents = m_IncludeTangents ? ReadTangents(mesh) : nullptr;
        // Plain output has no bones to move the vertices, so each object's transform is baked in.
        // Skinned output leaves them in mesh space.
        if (!skinned)
            PlaceInWorld(object->get_transform()->get_localToWorldMatrix(), placed, placedNormals, placedTangents);
        CopyAll(placed, vertexBuffer, v);
        if (!placedNormals.IsNull())
            CopyAll(placedNormals, normalBuffer, v);
        if (!placedTangents.IsNull())
            CopyAll(placedTangents, tangentBuffer, v);
        if (entry->materialRects->GetLength() < mesh->get_subMeshCount())
        {
            if (LogsAt(MergeLogLevel::Debug))
                MergeLog::ReportDebug(entry->LabelText() + " has fewer materials than sub-meshes");
        }
        else if (entry->materialRects->GetLength() > mesh->get_subMeshCount() && LogsAt(MergeLogLevel::Warning))
            MergeLog::PlainWarning(entry->LabelText() + " has more materials than sub-meshes");
        if (m_IncludeUvs)
            CopyUvsIntoAtlas(entry, mesh, v);
        if (secondary)
            TransferSecondaryUvs(entry, mesh, v);
        if (m_IncludeExtraUvs)
            CopyAll(EngineFeatureAdapter::ReadExtraUvs(mesh, get_logLevel()), extraUvBuffer, v);
        if (m_IncludeColors)
            CopyAll(ReadColors(mesh), colorBuffer, v);
        if (skinned)
            b += TransferSkinning(object, entry, v, b);

        // Set for all result sub-meshes, including those this object adds nothing to, whose count
        // stays 0.
        for (int32_t k = 0; k < R; ++k)
            (*entry->triangleStarts)[k] = cursor[size_t(k)];
        for (int32_t s = 0; s < entry->pendingTriangles->GetLength(); ++s)
        {
            // Indices count from the object's own first vertex, so v is added. At v = 130 a
            // triangle 0, 1, 2 becomes 130, 131, 132, and with flipped winding 131, 130, 132.
            Ref<IndexArray> source = (*entry->pendingTriangles)[s];
            for (int32_t& index : *source)
                index += v;
            if (entry->flipWinding)
                for (int32_t t = 0; t + 2 < source->GetLength(); t += 3)
                    std::swap((*source)[t], (*source)[t + 1]);
            const int32_t target = (*entry->targetSubmeshes)[s];
            // Several source sub-meshes may share a target. The cursor moves on after each, so
            // they lie one after another there, and start plus count covers them all.
            CopyAll(source, (*triangleBuffers)[target], cursor[size_t(target)]);
            (*entry->triangleCounts)[target] += source->GetLength();
            cursor[size_t(target)] += source->GetLength();
        }
        // The index, the object list and the entry list gain the object together, which keeps the
        // counts that SyncWithMesh compares equal.
        entry->firstVertex = v;
        AddEntryFor(entry->objectId, entry);
        mergedObjects->Add(object);
        entries->Add(entry);
        // The source indices now live in the merged lists, so the temporary copy is let go.
        entry->pendingTriangles = nullptr;
        if (LogsAt(MergeLogLevel::Debug))
            MergeLog::ReportDebug("Added " + entry->LabelText() + " with " + Number(entry->vertexCount) + " vertices; " +
                                  Number(bindPoseBuffer->GetLength()) + " bind poses in all");
        v += entry->vertexCount;
    }

    // Hidden only now: a refused pass must leave the sources on screen.
    if (hideSources)
        for (const Ref<ME::GameObject>& object : *adding)
        {
            // Empty slots are the objects skipped above; they were not merged and stay visible.
            if (object.IsNull())
                continue;
            MergeUtil::HideRenderer(object);
            if (get_logLevel() == MergeLogLevel::Trace)
                MergeLog::PlainLog("Hid the renderer of " + Name(Ref<ME::Object>(object.Get())) + " #" +
                                   Number(object->EngineObjectGetInstanceID()));
        }
    if (LogsAt(MergeLogLevel::Debug))
        MergeLog::ReportDebug("The merged mesh has " + Number(v) + " vertices");
    // True does not mean that each object was added: skipped objects and unknown ids to remove
    // only leave log lines.
    return true;
}

} // namespace Kits::MeshCombining
