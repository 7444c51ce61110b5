/*
 * Spreads merged objects over several parts, each with its own SingleMeshMerger, renderer and
 * mesh, so that a mesh is not filled past a vertex limit. An add and remove pass checks the lists,
 * stages each object or id on a part, runs the parts' mergers and then records which part holds
 * which object. That record, partByObjectId, is what later removals, refreshes and lookups go by.
 * A changed part is marked dirty, and its mesh receives the change only when WriteMesh is called
 * afterwards.
 */
#include "Kits/MeshCombining/SplitMeshMerger.h"

#include "Kits/MeshCombining/Atlas/AtlasEditorServices.h"
#include "Kits/MeshCombining/MergeLog.h"
#include "Kits/MeshCombining/MergeUtil.h"
#include "ScriptAPI/Graphics/MeshFilter.h"
#include "ScriptAPI/Graphics/SkinnedMeshRenderer.h"

#include <algorithm>
#include <string>

namespace Kits::MeshCombining
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;

namespace
{
bool Alive(const Ref<ME::Object>& object) { return ME::IsAlive(object); }

std::string Name(const Ref<ME::Object>& object) { return MergeUtil::NameOf(object); }

std::string Number(int64_t value) { return std::to_string(value); }

// Finds the part by identity and gives -1 when it is not in the list. The number serves the log
// lines.
int32_t IndexOf(const Ref<SplitMeshMerger::PartList>& parts, const Ref<SplitMeshMerger::SplitMeshPart>& part)
{
    for (int32_t i = 0; i < parts->Count(); ++i)
        if (parts->get_Item(i).Get() == part.Get())
            return i;
    return -1;
}
} // namespace

// A new part starts with the whole limit as free room. AssignToParts makes parts after it has
// counted the room of the existing ones, so the value set here is the one its placement test uses
// for the rest of that pass.
Ref<SplitMeshMerger::SplitMeshPart> SplitMeshMerger::SplitMeshPart::Make(int32_t maxVertices)
{
    Ref<SplitMeshPart> part(SR::New<SplitMeshPart>());
    part->merger = SR::New<SingleMeshMerger>();
    part->freeVertices = maxVertices;
    part->objectsToAdd = GameObjectList::New();
    part->idsToRemove = IdList::New();
    part->objectsToRefresh = GameObjectList::New();
    return part;
}

SplitMeshMerger::SplitMeshMerger()
{
    partByObjectId = PartMap::New();
    parts = PartList::New();
    // Created only when still null. AssignToParts puts these empty arrays in place of null lists,
    // so its loops need no null checks.
    if (noObjects.IsNull())
        noObjects = GameObjectArray::New(0);
    if (noIds.IsNull())
        noIds = IdArray::New(0);
}

// Existing parts have mergers of their own, so the level is passed on to them; parts made later
// receive it in AssignToParts.
void SplitMeshMerger::set_logLevel(MergeLogLevel value)
{
    m_LogLevel = value;
    for (const Ref<SplitMeshPart>& part : *parts)
        part->merger->set_logLevel(value);
}

void SplitMeshMerger::set_validationLevel(MergeValidationLevel value)
{
    m_ValidationLevel = value;
    for (const Ref<SplitMeshPart>& part : *parts)
        part->merger->set_validationLevel(value);
}

// The limit can change only while nothing is merged; after that the call returns without a
// message. Accepted values run from 3 to 65535, and a value outside that range leaves the old
// limit in place.
void SplitMeshMerger::set_maxVerticesPerMesh(int32_t value)
{
    if (MergedObjectCount() > 0)
        return;
    if (value <= 2 || value >= 65536)
    {
        MergeLog::PlainError("The vertex limit per mesh must lie between 3 and 65535, not " + Number(value));
        return;
    }
    m_MaxVerticesPerMesh = value;
}

int32_t SplitMeshMerger::VertexCountOf(const Ref<ME::GameObject>& object)
{
    return VertexCountOf(object->EngineObjectGetInstanceID());
}

// The map leads straight to the part that holds the id, so no part is searched. An id that is not
// merged gives -1, which differs from a merged object with 0 vertices.
int32_t SplitMeshMerger::VertexCountOf(int32_t instanceId)
{
    Ref<SplitMeshPart> part;
    return partByObjectId->TryGetValue(instanceId, part) ? part->merger->VertexCountOf(instanceId) : -1;
}

// Builds a new list in part order, so changing it does not affect the parts. The order can differ
// from the one in which objects were added, because a later object may be placed in an earlier
// part.
Ref<MeshMergerBase::GameObjectList> SplitMeshMerger::MergedObjectsCopy()
{
    Ref<GameObjectList> all(GameObjectList::New());
    for (const Ref<SplitMeshPart>& part : *parts)
        for (const Ref<ME::GameObject>& object : *part->merger->MergedObjectsCopy())
            all->Add(object);
    return all;
}

// The first part answers for all of them; without parts the result is -1.
int32_t SplitMeshMerger::ResultLightmapIndex()
{
    return parts->Count() == 0 ? -1 : parts->get_Item(0)->merger->ResultLightmapIndex();
}

bool SplitMeshMerger::ContainsObject(Ref<ME::GameObject> object)
{
    return partByObjectId->ContainsKey(object->EngineObjectGetInstanceID());
}

bool SplitMeshMerger::CheckAtlasResult()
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
    // What counts as a result material depends on the mode: with several materials the target
    // entries must not be empty, otherwise the single target material must be alive.
    if (atlas->isMultiMaterial ? atlas->targetEntries.IsNull() || atlas->targetEntries->GetLength() == 0
                               : !Alive(Ref<ME::Object>(atlas->targetMaterial.Get())))
    {
        MergeLog::PlainError("The atlas result has no result material");
        return false;
    }
    return true;
}

// Parts without a change since their last write are skipped, so changing one object does not
// upload every mesh again.
void SplitMeshMerger::WriteMesh(Ref<SecondaryUvGenerator> generator)
{
    for (const Ref<SplitMeshPart>& part : *parts)
        if (part->dirty)
        {
            part->merger->WriteMesh(generator);
            part->dirty = false;
        }
}

// The dirty flag belongs to the part and not to a channel. After a write of vertices alone the
// part counts as written, and a following call skips it until something changes again, so one call
// should name every channel that changed.
void SplitMeshMerger::WriteMesh(bool triangles, bool vertices, bool normals, bool tangents, bool uvs, bool colors,
                                bool extraUvs, bool secondaryUvs, bool bones, Ref<SecondaryUvGenerator> generator)
{
    for (const Ref<SplitMeshPart>& part : *parts)
        if (part->dirty)
        {
            part->merger->WriteMesh(triangles, vertices, normals, tangents, uvs, colors, extraUvs, secondaryUvs, bones,
                                    generator);
            part->dirty = false;
        }
}

// Sorts the objects by the part that holds them and then makes one call per part, so each merger
// syncs and recalculates its bounds once. Five objects, three in part 0 and two in part 2, lead to
// two calls, and part 1 stays as it was. Objects that are dead or not merged are warned about and
// left out.
void SplitMeshMerger::RefreshObjects(Ref<GameObjectArray> objects, bool recalculateBounds, bool vertices, bool normals,
                                     bool tangents, bool uvs, bool extraUvs, bool secondaryUvs, bool colors, bool skinning)
{
    if (objects.IsNull())
    {
        MergeLog::PlainError("No objects to refresh");
        return;
    }
    // The lists keep their content after a refresh, so they are emptied here; otherwise the
    // objects of the previous call would be refreshed again.
    for (const Ref<SplitMeshPart>& part : *parts)
        part->objectsToRefresh->Clear();
    for (const Ref<ME::GameObject>& object : *objects)
    {
        Ref<SplitMeshPart> part;
        if (!Alive(Ref<ME::Object>(object.Get())) || !partByObjectId->TryGetValue(object->EngineObjectGetInstanceID(), part))
        {
            MergeLog::PlainWarning("Cannot refresh " + Name(Ref<ME::Object>(object.Get())) + ": it is not merged");
            continue;
        }
        part->objectsToRefresh->Add(object);
    }
    for (const Ref<SplitMeshPart>& part : *parts)
    {
        const int32_t count = part->objectsToRefresh->Count();
        if (count == 0)
            continue;
        // The refresh fills the merger's buffers; this mark makes the next WriteMesh bring them
        // into the mesh.
        part->dirty = true;
        Ref<GameObjectArray> list = GameObjectArray::New(count);
        for (int32_t i = 0; i < count; ++i)
            (*list)[i] = part->objectsToRefresh->get_Item(i);
        part->merger->RefreshObjects(list, recalculateBounds, vertices, normals, tangents, uvs, extraUvs, secondaryUvs,
                                     colors, skinning);
    }
}

bool SplitMeshMerger::AddAndRemove(Ref<GameObjectArray> add, Ref<GameObjectArray> remove, bool hideSources)
{
    Ref<IdArray> ids;
    // A null remove list stays null as the id list, which the steps below take as nothing to
    // remove.
    if (!remove.IsNull())
    {
        ids = IdArray::New(remove->GetLength());
        for (int32_t i = 0; i < remove->GetLength(); ++i)
        {
            if (!Alive(Ref<ME::Object>((*remove)[i].Get())))
            {
                MergeLog::PlainError("The object at position " + Number(i) + " of the remove list is missing");
                continue;
            }
            (*ids)[i] = (*remove)[i]->EngineObjectGetInstanceID();
        }
    }
    return AddAndRemoveByIds(add, ids, hideSources);
}

// Works in two steps: AssignToParts only stages objects and ids on the parts, and ApplyToParts
// runs the mergers. A list that fails the check is turned down before anything is staged.
bool SplitMeshMerger::AddAndRemoveByIds(Ref<GameObjectArray> add, Ref<IdArray> removeIds, bool hideSources)
{
    if (!CheckAddRemoveLists(add, removeIds))
        return false;
    AssignToParts(add, removeIds);
    if (LogsAt(MergeLogLevel::Debug))
        MergeLog::ReportDebug("Split pass over " + Number(parts->Count()) + " parts: adding " +
                              Number(add.IsNull() ? 0 : add->GetLength()) + ", removing " +
                              Number(removeIds.IsNull() ? 0 : removeIds->GetLength()) + ", hide sources " +
                              Number(hideSources) + ", at most " + Number(m_MaxVerticesPerMesh) + " vertices a mesh");
    return ApplyToParts(add, hideSources);
}

// The level sets the depth. Off accepts the lists unseen, Basic asks for a usable atlas result and
// living objects to add, and Thorough also looks for duplicates and for objects that are merged
// already. An id to remove that is not merged brings a warning but does not fail the check.
bool SplitMeshMerger::CheckAddRemoveLists(const Ref<GameObjectArray>& add, const Ref<IdArray>& removeIds)
{
    if (m_ValidationLevel == MergeValidationLevel::Off)
        return true;
    if (m_MaxVerticesPerMesh <= 2)
        MergeLog::PlainError("The vertex limit per mesh is too small: " + Number(m_MaxVerticesPerMesh));
    if (!CheckAtlasResult())
        return false;
    const bool thorough = m_ValidationLevel == MergeValidationLevel::Thorough;
    auto removes = [&](int32_t id) {
        return !removeIds.IsNull() && std::find(removeIds->begin(), removeIds->end(), id) != removeIds->end();
    };
    for (int32_t j = 0; !add.IsNull() && j < add->GetLength(); ++j)
    {
        Ref<ME::GameObject> object = (*add)[j];
        if (!Alive(Ref<ME::Object>(object.Get())))
        {
            MergeLog::PlainError("The object at position " + Number(j) + " of the add list is missing");
            return false;
        }
        if (!thorough)
            continue;
        // Compares each pair, so the cost grows with the square of the list: 100 distinct objects
        // take 4950 comparisons. That is why it waits for the Thorough level.
        for (int32_t l = j + 1; l < add->GetLength(); ++l)
            if ((*add)[l].Get() == object.Get())
            {
                MergeLog::PlainError("The object " + Name(Ref<ME::Object>(object.Get())) + " is listed twice to be added");
                return false;
            }
        const int32_t id = object->EngineObjectGetInstanceID();
        // An object that is merged already may still be added if the same call removes it, which
        // is how an object is taken out and merged anew in one pass.
        if (partByObjectId->ContainsKey(id) && !removes(id))
        {
            MergeLog::PlainError("The object " + Name(Ref<ME::Object>(object.Get())) + " #" + Number(id) + " is merged already");
            return false;
        }
    }
    if (thorough && !removeIds.IsNull())
        for (int32_t k = 0; k < removeIds->GetLength(); ++k)
        {
            const int32_t id = (*removeIds)[k];
            for (int32_t l = k + 1; l < removeIds->GetLength(); ++l)
                if ((*removeIds)[l] == id)
                {
                    MergeLog::PlainError("The id " + Number(id) + " is listed twice to be removed");
                    return false;
                }
            if (!partByObjectId->ContainsKey(id))
                MergeLog::PlainWarning("The id " + Number(id) + " to remove is not merged");
        }
    return true;
}

// Decides which part takes each object without merging yet. Removals are staged before additions
// so that the room they give back can be used in the same pass. An output object is created here
// if none is alive, because new parts are given it right away.
void SplitMeshMerger::AssignToParts(Ref<GameObjectArray> add, Ref<IdArray> removeIds)
{
    if (add.IsNull())
        add = noObjects;
    if (removeIds.IsNull())
        removeIds = noIds;
    if (!Alive(Ref<ME::Object>(get_outputObject().Get())))
    {
        std::string name = SingleMeshMerger::kOutputPrefix;
        if (!displayName.IsNull())
            name += displayName->ToUTF8();
        set_outputObject(Ref<ME::GameObject>(SR::New<ME::GameObject>(MergeLog::New(name))));
    }
    // Room is counted from what each part's merger holds now, not from its mesh as last written,
    // so additions of an unwritten pass still count.
    for (const Ref<SplitMeshPart>& part : *parts)
        part->freeVertices = m_MaxVerticesPerMesh - part->merger->vertexBuffer->GetLength();
    for (int32_t id : *removeIds)
    {
        Ref<SplitMeshPart> part;
        if (!partByObjectId->TryGetValue(id, part))
        {
            MergeLog::PlainWarning("The id " + Number(id) + " to remove is held by no part");
            continue;
        }
        if (LogsAt(MergeLogLevel::Debug))
            MergeLog::ReportDebug("Removing id " + Number(id) + " from part " + Number(IndexOf(parts, part)));
        // Counted apart from freeVertices, because the merger still holds these vertices until
        // ApplyToParts runs.
        part->releasedVertices += part->merger->VertexCountOf(id);
        part->idsToRemove->Add(id);
    }
    for (const Ref<ME::GameObject>& object : *add)
    {
        Ref<ME::Mesh> mesh = MergeUtil::ResolveMesh(object);
        // An object without a living mesh counts as 0 vertices here and is still staged.
        const int32_t n = Alive(Ref<ME::Object>(mesh.Get())) ? mesh->get_vertexCount() : 0;
        Ref<SplitMeshPart> chosen;
        // The first part with enough room wins, and the room must exceed the object's count. With
        // a limit of 1000, a part holding 700 has 300 free; with 200 released and 100 claimed its
        // room is 400, so an object of 399 vertices fits while one of 400 moves on to the next
        // part.
        for (const Ref<SplitMeshPart>& part : *parts)
            if (part->freeVertices + part->releasedVertices - part->claimedVertices > n)
            {
                chosen = part;
                break;
            }
        // The object goes into the new part without a test of its size, so one larger than the
        // limit still finds a place, in a mesh that exceeds the limit.
        if (chosen.IsNull())
        {
            chosen = SplitMeshPart::Make(m_MaxVerticesPerMesh);
            chosen->merger->set_logLevel(m_LogLevel);
            chosen->merger->set_outputObject(get_outputObject());
            ConfigurePartMerger(chosen->merger);
            parts->Add(chosen);
            if (LogsAt(MergeLogLevel::Debug))
                MergeLog::ReportDebug("New part " + Number(parts->Count() - 1));
        }
        else if (LogsAt(MergeLogLevel::Debug))
            MergeLog::ReportDebug("Placing " + Name(Ref<ME::Object>(object.Get())) + " in part " + Number(IndexOf(parts, chosen)));
        chosen->objectsToAdd->Add(object);
        // Claimed at once, so that the next object in the list sees the reduced room.
        chosen->claimedVertices += n;
    }
}

// Runs once per part, when AssignToParts creates it. Log and validation levels are also passed on
// by their setters here; a new setting that the parts need has to be added to this list.
void SplitMeshMerger::ConfigurePartMerger(const Ref<SingleMeshMerger>& merger)
{
    merger->set_validationLevel(m_ValidationLevel);
    merger->set_rendererKind(get_rendererKind());
    merger->set_lightmapHandling(get_lightmapHandling());
    merger->set_atlasResult(get_atlasResult());
    merger->set_includeNormals(get_includeNormals());
    merger->set_includeTangents(get_includeTangents());
    merger->set_includeColors(get_includeColors());
    merger->set_includeUvs(get_includeUvs());
    merger->set_includeExtraUvs(get_includeExtraUvs());
    merger->set_outputMode(MergeOutputMode::SceneObject);
}

namespace
{
// Copies the staged list into a new array, so the merger's argument does not change when
// ApplyToParts clears the list afterwards.
template <class List, class Array>
Ref<Array> ArrayOf(const Ref<List>& list)
{
    Ref<Array> array = Array::New(list->Count());
    for (int32_t i = 0; i < list->Count(); ++i)
        (*array)[i] = list->get_Item(i);
    return array;
}
} // namespace

// Runs the parts first and updates the membership map afterwards, by the outcome of each part. One
// failing part does not stop the others, but it makes the result false, and so does having no
// parts at all.
bool SplitMeshMerger::ApplyToParts(const Ref<GameObjectArray>& add, bool hideSources)
{
    Ref<ME::GameObject> output = get_outputObject();
    // The parts whose pass ran and succeeded; only their lists change the membership.
    Ref<System::Collections::Generic::List<bool>> succeeded(System::Collections::Generic::List<bool>::New());
    bool allSucceeded = true;
    for (int32_t i = 0; i < parts->Count(); ++i)
    {
        Ref<SplitMeshPart> part = parts->get_Item(i);
        Ref<SingleMeshMerger> merger = part->merger;
        // A part without a renderer has not been shown yet and gets its output set up under the
        // shared output object. An existing renderer must still be a direct child of that object,
        // the same condition CheckOutputTarget sets for a validated write.
        if (merger->get_outputRenderer().IsNull())
        {
            merger->set_outputObject(output);
            merger->EnsureOutputObject(add, true);
            if (int32_t(m_LogLevel) >= int32_t(MergeLogLevel::Debug) && !merger->get_outputRenderer().IsNull())
                MergeLog::ReportDebug("Part " + Number(i) + " shows its mesh on " +
                                      Number(merger->get_outputRenderer()->get_gameObject()->EngineObjectGetInstanceID()) +
                                      ", renderer " + Number(merger->get_outputRenderer()->EngineObjectGetInstanceID()) +
                                      ", mesh " + Number(merger->MeshOrCreate()->EngineObjectGetInstanceID()));
        }
        else if (merger->get_outputRenderer()->get_transform()->get_parent().Get() != output->get_transform().Get())
        {
            MergeLog::PlainError("The renderer of part " + Number(i) + " is not a child of the output object");
            return false;
        }
        // A part with nothing staged counts as passed. It still adds its entry below, since the
        // later loops read the outcomes by part index and the two lists must stay the same length.
        bool passed = true;
        const int32_t adding = part->objectsToAdd->Count();
        const int32_t removing = part->idsToRemove->Count();
        if (adding > 0 || removing > 0)
        {
            passed = merger->AddAndRemoveByIds(ArrayOf<GameObjectList, GameObjectArray>(part->objectsToAdd),
                                               ArrayOf<SplitMeshPart::IdList, IdArray>(part->idsToRemove), hideSources);
            allSucceeded = allSucceeded && passed;
            if (LogsAt(MergeLogLevel::Debug))
                MergeLog::ReportDebug("Part " + Number(i) + ": added " + Number(adding) + ", removed " + Number(removing));
        }
        succeeded->Add(passed);
        Ref<ME::Renderer> renderer = merger->get_outputRenderer();
        if (Alive(Ref<ME::Object>(renderer.Get())))
        {
            // The mesh is assigned on every pass, also for parts without changes, so the renderer
            // shows the mesh its merger holds now. A skinned renderer carries the mesh itself,
            // while plain output carries it on the mesh filter.
            if (Ref<ME::SkinnedMeshRenderer> skin = SR::RefCast<ME::SkinnedMeshRenderer>(renderer); !skin.IsNull())
                skin->set_sharedMesh(merger->MeshOrCreate());
            else if (Ref<ME::MeshFilter> filter = renderer->get_gameObject()->GetComponent<ME::MeshFilter>();
                     Alive(Ref<ME::Object>(filter.Get())))
                filter->set_sharedMesh(merger->MeshOrCreate());
        }
    }
    // A part whose pass failed keeps its objects as they were: nothing of it is recorded.
    for (int32_t i = 0; i < parts->Count(); ++i)
        if (succeeded->get_Item(i))
            for (int32_t id : *parts->get_Item(i)->idsToRemove)
                partByObjectId->Remove(id);
    // Additions are recorded only after the removals of all parts. If id 42 leaves part 1 and is
    // placed in part 0 in the same pass, handling both lists part by part would record it for part
    // 0 and then take that fresh entry out while handling part 1.
    for (int32_t i = 0; i < parts->Count(); ++i)
    {
        Ref<SplitMeshPart> part = parts->get_Item(i);
        const bool changed = part->objectsToAdd->Count() > 0 || part->idsToRemove->Count() > 0;
        if (succeeded->get_Item(i))
            for (const Ref<ME::GameObject>& object : *part->objectsToAdd)
                partByObjectId->Add(object->EngineObjectGetInstanceID(), part);
        if (!changed)
            continue;
        // The staged lists and counts are cleared after a failed pass too, so a failed request is
        // not repeated by itself; the caller has to pass the objects again.
        part->objectsToAdd->Clear();
        part->idsToRemove->Clear();
        part->releasedVertices = 0;
        part->claimedVertices = 0;
        // Keeps a mark left by an earlier unwritten change, while a failed pass does not set one
        // by itself.
        part->dirty = part->dirty || succeeded->get_Item(i);
    }
    if (LogsAt(MergeLogLevel::Debug))
    {
        std::string line = "Parts:";
        for (int32_t i = 0; i < parts->Count(); ++i)
            line += " " + Number(i) + "=" + Number(parts->get_Item(i)->merger->MergedObjectCount());
        line += "; output children " + Number(output->get_transform()->get_childCount());
        MergeLog::ReportDebug(line);
    }
    return parts->Count() > 0 && allSucceeded;
}

bool SplitMeshMerger::IsEmptyAfterRemovals(const Ref<SplitMeshPart>& part)
{
    Ref<GameObjectList> copy = part->merger->MergedObjectsCopy();
    for (int32_t id : *part->idsToRemove)
        for (int32_t i = 0; i < copy->Count(); ++i)
            if (copy->get_Item(i)->EngineObjectGetInstanceID() == id)
            {
                copy->RemoveAt(i);
                break;
            }
    return copy->Count() == 0;
}

void SplitMeshMerger::RefitSkinnedBounds()
{
    for (const Ref<SplitMeshPart>& part : *parts)
        part->merger->RefitSkinnedBounds();
}

void SplitMeshMerger::RefitSkinnedBoundsToBones()
{
    for (const Ref<SplitMeshPart>& part : *parts)
        part->merger->RefitSkinnedBoundsToBones();
}

void SplitMeshMerger::RefitSkinnedBoundsToObjects()
{
    for (const Ref<SplitMeshPart>& part : *parts)
        part->merger->RefitSkinnedBoundsToObjects();
}

void SplitMeshMerger::ResetBuffers()
{
    for (const Ref<SplitMeshPart>& part : *parts)
        part->merger->ResetBuffers();
}

// Destroys the object that holds each part's renderer, but not the shared output object. The
// merged meshes are emptied, and the map and the part list are cleared together so that no id
// points to a dropped part. The next addition starts with new parts.
void SplitMeshMerger::Discard(const Ref<AtlasEditorServices>& services)
{
    for (const Ref<SplitMeshPart>& part : *parts)
    {
        Ref<ME::Renderer> renderer = part->merger->get_outputRenderer();
        if (Alive(Ref<ME::Object>(renderer.Get())))
        {
            Ref<ME::Object> holder(renderer->get_gameObject().Get());
            if (services.IsNull())
                MergeUtil::DestroyByMode(holder);
            else
                services->DestroyAsset(holder);
        }
        part->merger->EmptyMergedMesh();
    }
    partByObjectId->Clear();
    parts->Clear();
}

// Null services select destruction through MergeUtil::DestroyByMode.
void SplitMeshMerger::DiscardMergedMesh() { Discard(nullptr); }

void SplitMeshMerger::DiscardMergedMeshWith(Ref<AtlasEditorServices> services) { Discard(services); }

} // namespace Kits::MeshCombining
