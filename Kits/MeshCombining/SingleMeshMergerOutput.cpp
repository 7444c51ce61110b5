// The merger's public add/remove entry points, membership, skinned-bounds refits and the output
// scene objects that show the merged mesh.
#include "Kits/MeshCombining/MergeLog.h"
#include "Kits/MeshCombining/SingleMeshMerger.h"
#include "ScriptAPI/Graphics/MeshFilter.h"
#include "ScriptAPI/Graphics/SkinnedMeshRenderer.h"

#include <string>

namespace Kits::MeshCombining
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;

namespace
{
bool Alive(const Ref<ME::Object>& object) { return ME::IsAlive(object); }

std::string Name(const Ref<ME::Object>& object) { return MergeUtil::NameOf(object); }

// Tests for the exact class, so a renderer derived from klass does not pass. Null gives false.
bool IsExactly(const Ref<ME::Renderer>& renderer, SR::RuntimeClass* klass)
{
    return !renderer.IsNull() && SR::RuntimeApiObjectGetClass(renderer.Get()) == klass;
}

// Turns a component that is absent or already destroyed into a null reference, so callers can rely
// on IsNull alone.
template <class T>
Ref<T> Found(const Ref<ME::GameObject>& object)
{
    Ref<T> component = object->GetComponent<T>();
    return Alive(Ref<ME::Object>(component.Get())) ? component : Ref<T>();
}
} // namespace

// Validates the lists, makes sure the output exists, runs the merge pass and then brings the
// renderer up to date. Either list may be null. Validation comes first, so a rejected list returns
// false before any scene object or buffer is touched.
bool SingleMeshMerger::AddAndRemoveByIds(Ref<GameObjectArray> add, Ref<IdArray> removeIds, bool hideSources)
{
    const MergeValidationLevel validation = get_validationLevel();
    // Below Basic nothing is checked. Basic looks for missing objects to add; Thorough also
    // compares each pair in both lists, which grows with the square of their length: 100 objects
    // make 4950 pairs.
    if (int32_t(validation) >= int32_t(MergeValidationLevel::Basic))
    {
        for (int32_t k = 0; !add.IsNull() && k < add->GetLength(); ++k)
        {
            if (!Alive(Ref<ME::Object>((*add)[k].Get())))
            {
                MergeLog::PlainError("The object at position " + std::to_string(k) + " of the add list is missing");
                return false;
            }
            if (validation == MergeValidationLevel::Thorough)
                for (int32_t l = k + 1; l < add->GetLength(); ++l)
                    if (ME::EngineObjectEquals(Ref<ME::Object>((*add)[k].Get()), Ref<ME::Object>((*add)[l].Get())))
                    {
                        MergeLog::PlainError("The object " + Name(Ref<ME::Object>((*add)[k].Get())) +
                                             " is listed twice to be added");
                        return false;
                    }
        }
        if (validation == MergeValidationLevel::Thorough && !removeIds.IsNull())
            for (int32_t k = 0; k < removeIds->GetLength(); ++k)
                for (int32_t l = k + 1; l < removeIds->GetLength(); ++l)
                    if ((*removeIds)[k] == (*removeIds)[l])
                    {
                        MergeLog::PlainError("The id " + std::to_string((*removeIds)[k]) + " is listed twice to be removed");
                        return false;
                    }
    }
    // The output is set up before the pass, so a failing pass can still leave a newly made output
    // object in the scene.
    EnsureOutputObject(add, false);
    if (!IntegrateObjects(add, removeIds, hideSources))
    {
        MergeLog::PlainError("The merge pass failed; the merged mesh is unchanged");
        return false;
    }
    Ref<ME::Renderer> output = get_outputRenderer();
    // Having no renderer is not a failure: the merge itself has succeeded and there is simply
    // nothing to show it with.
    if (output.IsNull())
        return true;
    if (get_rendererKind() == MergeRendererKind::Skinned)
    {
        Ref<ME::SkinnedMeshRenderer> skin = SR::RefCast<ME::SkinnedMeshRenderer>(output);
        // output is known to be set here, so a null result means it is of another class. That
        // contradicts the skinned renderer kind and is raised as a failed cast.
        if (skin.IsNull())
            SR::Raise<System::InvalidCastException>("Specified cast is not valid.");
        // Bones are assigned after the pass, so the renderer gets the buffer as the pass left it.
        // The bounds are fitted after that.
        skin->set_bones(boneBuffer);
        RefitSkinnedBoundsToObjects();
    }
    // BuildOutputHierarchy set this index before the pass; setting it again picks up the result
    // for the objects merged now.
    output->set_lightmapIndex(ResultLightmapIndex());
    return true;
}

// Translates the objects to remove into instance ids and hands over to AddAndRemoveByIds. A null
// remove list stays null, which means nothing to remove.
bool SingleMeshMerger::AddAndRemove(Ref<GameObjectArray> add, Ref<GameObjectArray> remove, bool hideSources)
{
    Ref<IdArray> ids;
    if (!remove.IsNull())
    {
        ids = IdArray::New(remove->GetLength());
        for (int32_t i = 0; i < remove->GetLength(); ++i)
        {
            if (!Alive(Ref<ME::Object>((*remove)[i].Get())))
            {
                MergeLog::PlainError("The object at position " + std::to_string(i) + " of the remove list is missing");
                continue;
            }
            (*ids)[i] = (*remove)[i]->EngineObjectGetInstanceID();
        }
    }
    return AddAndRemoveByIds(add, ids, hideSources);
}

// Scans the whole list and compares references, so the cost grows with the number of merged
// objects.
bool SingleMeshMerger::ContainsObject(Ref<ME::GameObject> object)
{
    for (const Ref<ME::GameObject>& merged : *mergedObjects)
        if (merged.Get() == object.Get())
            return true;
    return false;
}

// Needs a renderer of exactly the skinned class and at least one bone. In all other cases the
// bounds stay as they are, with a warning if the log level allows it.
void SingleMeshMerger::RefitSkinnedBoundsToBones()
{
    const bool warn = LogsAt(MergeLogLevel::Warning);
    if (get_outputMode() == MergeOutputMode::MeshOnly)
    {
        if (warn)
            MergeLog::PlainWarning("A mesh-only merger has no renderer to fit bounds to");
        return;
    }
    if (boneBuffer->GetLength() == 0)
    {
        // An empty merger has no bones for a good reason and returns silently; vertices without
        // bones are worth a warning.
        if (vertexBuffer->GetLength() > 0 && warn)
            MergeLog::PlainWarning("The merged mesh has vertices but no bones to fit bounds to");
        return;
    }
    Ref<ME::Renderer> output = get_outputRenderer();
    if (output.IsNull())
    {
        if (warn)
            MergeLog::PlainWarning("The merger has no output renderer to fit bounds to");
    }
    else if (IsExactly(output, ME::SkinnedMeshRenderer::StaticClass()))
        FitSkinnedBoundsToBones(boneBuffer, SR::RefCast<ME::SkinnedMeshRenderer>(output));
    else if (warn)
        MergeLog::PlainWarning("Only a skinned output renderer gets fitted bounds");
}

// Fits the bounds from the merged objects rather than from the bones. AddAndRemoveByIds calls this
// after each successful pass with a skinned output.
void SingleMeshMerger::RefitSkinnedBoundsToObjects()
{
    const bool warn = LogsAt(MergeLogLevel::Warning);
    if (get_outputMode() == MergeOutputMode::MeshOnly)
    {
        if (warn)
            MergeLog::PlainWarning("A mesh-only merger has no renderer to fit bounds to");
        return;
    }
    // Once the last object has been removed there is nothing to fit, so the renderer keeps its
    // previous bounds without a warning.
    if (vertexBuffer->GetLength() == 0)
        return;
    if (mergedObjects->Count() == 0)
    {
        if (warn)
            MergeLog::PlainWarning("The merged mesh has vertices but no objects to fit bounds to");
        return;
    }
    Ref<ME::Renderer> output = get_outputRenderer();
    if (output.IsNull())
    {
        if (warn)
            MergeLog::PlainWarning("The merger has no output renderer to fit bounds to");
    }
    else if (IsExactly(output, ME::SkinnedMeshRenderer::StaticClass()))
        FitSkinnedBoundsToObjects(mergedObjects, SR::RefCast<ME::SkinnedMeshRenderer>(output));
    else if (warn)
        MergeLog::PlainWarning("Only a skinned output renderer gets fitted bounds");
}

// Reuses a living output object and makes a new one if it was never set or has been destroyed.
// sources serve to pass on tag and layer; newChild asks for a fresh child instead of the known
// one.
Ref<ME::Renderer> SingleMeshMerger::EnsureOutputObject(Ref<GameObjectArray> sources, bool newChild)
{
    if (!Alive(Ref<ME::Object>(get_outputObject().Get())))
    {
        std::string name = kOutputPrefix;
        if (!displayName.IsNull())
            name += displayName->ToUTF8();
        set_outputObject(Ref<ME::GameObject>(SR::New<ME::GameObject>(MergeLog::New(name))));
    }
    Ref<ME::Renderer> renderer =
        BuildOutputHierarchy(Ref<SingleMeshMerger>(this), get_outputObject(), MeshOrCreate(), newChild, sources);
    // Stored even when the build failed and returned null, so a renderer from an earlier build is
    // not kept as the current one.
    m_OutputRenderer = renderer;
    return renderer;
}

// Finds or makes the direct child of output that shows the mesh, gives it the components its
// renderer kind needs, then sets materials, mesh, lightmap, tag and layer. Returns null after
// logging an error if the output is missing, has no atlas result or has an ambiguous layout.
Ref<ME::Renderer> SingleMeshMerger::BuildOutputHierarchy(const Ref<SingleMeshMerger>& merger, const Ref<ME::GameObject>& output,
                                                         const Ref<ME::Mesh>& mesh, bool newChild,
                                                         const Ref<GameObjectArray>& sources)
{
    if (merger->m_LogLevel == MergeLogLevel::Trace)
        MergeLog::PlainLog(newChild ? "Building the output objects in a new child" : "Building the output objects");
    if (!Alive(Ref<ME::Object>(output.Get())))
    {
        MergeLog::PlainError("The merger has no output object");
        return nullptr;
    }
    Ref<AtlasResultAsset> atlas = merger->get_atlasResult();
    if (atlas.IsNull())
    {
        MergeLog::PlainError("The merger has no atlas result for the output's materials");
        return nullptr;
    }
    // The merged mesh belongs on a child, and the search below expects that. A renderer on the
    // output itself would be picked up as a candidate too.
    if (!Found<ME::Renderer>(output).IsNull())
    {
        MergeLog::PlainError("The output object " + Name(Ref<ME::Object>(output.Get())) +
                             " has a renderer of its own; the merged mesh must be shown by a child");
        return nullptr;
    }
    Ref<ME::Transform> parent = output->get_transform();
    Ref<ME::Transform> child;
    if (!newChild)
    {
        // The renderer the merger already knows is preferred. The hierarchy is searched just when
        // that one is gone, and then a single candidate is accepted, since several could not be
        // told apart.
        Ref<ME::Renderer> known = merger->get_outputRenderer();
        if (Alive(Ref<ME::Object>(known.Get())))
            child = known->get_transform();
        else
        {
            Ref<System::TypeArrayOf<ME::Renderer>> found = output->GetComponentsInChildren<ME::Renderer>();
            if (found->GetLength() > 1)
            {
                MergeLog::PlainError("The output object holds more than one renderer; the merged one cannot be told apart");
                return nullptr;
            }
            if (found->GetLength() == 1)
            {
                child = (*found)[0]->get_transform();
                if (child->get_parent().Get() != parent.Get())
                {
                    MergeLog::PlainError("The renderer under the output object is not on a direct child");
                    return nullptr;
                }
            }
        }
        // A known renderer that was moved under another parent is let go, and a new child is made
        // below. One found by the search in the wrong place has already ended in an error.
        if (!child.IsNull() && child->get_parent().Get() != parent.Get())
            child = nullptr;
    }
    if (child.IsNull())
    {
        std::string name;
        if (!merger->displayName.IsNull())
            name = merger->displayName->ToUTF8();
        name.append(kChildSuffix);
        Ref<ME::GameObject> made(SR::New<ME::GameObject>(MergeLog::New(name)));
        made->get_transform()->set_parent(parent);
        child = made->get_transform();
    }
    Ref<ME::GameObject> holder = child->get_gameObject();
    const bool skinned = merger->get_rendererKind() == MergeRendererKind::Skinned;
    Ref<ME::SkinnedMeshRenderer> skin;
    Ref<ME::MeshFilter> filter;
    Ref<ME::MeshRenderer> plain;
    if (skinned)
    {
        // Components of the other renderer kind are removed first, as the holder may have been
        // built before the kind was switched. The plain branch does the same with a skinned
        // renderer.
        if (Ref<ME::MeshRenderer> old = Found<ME::MeshRenderer>(holder); !old.IsNull())
            MergeUtil::DestroyByMode(Ref<ME::Object>(old.Get()));
        if (Ref<ME::MeshFilter> old = Found<ME::MeshFilter>(holder); !old.IsNull())
            MergeUtil::DestroyByMode(Ref<ME::Object>(old.Get()));
        skin = Found<ME::SkinnedMeshRenderer>(holder);
        if (skin.IsNull())
            skin = holder->AddComponent<ME::SkinnedMeshRenderer>();
    }
    else
    {
        if (Ref<ME::SkinnedMeshRenderer> old = Found<ME::SkinnedMeshRenderer>(holder); !old.IsNull())
            MergeUtil::DestroyByMode(Ref<ME::Object>(old.Get()));
        filter = Found<ME::MeshFilter>(holder);
        if (filter.IsNull())
            filter = holder->AddComponent<ME::MeshFilter>();
        plain = Found<ME::MeshRenderer>(holder);
        if (plain.IsNull())
            plain = holder->AddComponent<ME::MeshRenderer>();
    }
    using MaterialArray = ME::Material::MaterialArray;
    if (atlas->isMultiMaterial)
    {
        // Slot i holds the merged material of target entry i, so the order of targetEntries
        // decides which material goes to which sub-mesh.
        Ref<MaterialArray> materials = MaterialArray::New(atlas->targetEntries->GetLength());
        for (int32_t i = 0; i < materials->GetLength(); ++i)
            (*materials)[i] = (*atlas->targetEntries)[i]->mergedMaterial;
        if (skinned)
        {
            skin->set_sharedMaterial(nullptr);
            skin->set_sharedMaterials(materials);
            skin->set_bones(merger->boneBuffer);
            skin->set_updateWhenOffscreen(true);
            skin->set_updateWhenOffscreen(false);
        }
        else
        {
            // The array is set after the null, so that it is what the renderer ends up holding.
            plain->set_sharedMaterial(nullptr);
            plain->set_sharedMaterials(materials);
        }
    }
    else
    {
        Ref<MaterialArray> materials = MaterialArray::New(1);
        (*materials)[0] = atlas->targetMaterial;
        if (skinned)
        {
            skin->set_sharedMaterials(materials);
            skin->set_sharedMaterial(atlas->targetMaterial);
            skin->set_bones(merger->boneBuffer);
        }
        else
        {
            plain->set_sharedMaterials(materials);
            plain->set_sharedMaterial(atlas->targetMaterial);
        }
    }
    // From here on both kinds share one path, apart from the mesh: a skinned renderer holds it
    // directly, a plain one takes it from the filter beside it.
    Ref<ME::Renderer> renderer = skinned ? Ref<ME::Renderer>(skin.Get()) : Ref<ME::Renderer>(plain.Get());
    if (skinned)
        skin->set_sharedMesh(mesh);
    else
        filter->set_sharedMesh(mesh);
    renderer->set_lightmapIndex(merger->ResultLightmapIndex());
    const LightmapHandling handling = merger->get_lightmapHandling();
    // These two modes need a lightmapped, static holder. Other modes leave the flag alone, so a
    // holder made static earlier is not reset.
    if (handling == LightmapHandling::KeepExisting || handling == LightmapHandling::GenerateSecondaryUvs)
        holder->set_isStatic(true);
    // Tag and layer are compared with those of the first source, which must be alive; if it is
    // not, neither is passed on.
    if (!sources.IsNull() && sources->GetLength() > 0 && Alive(Ref<ME::Object>((*sources)[0].Get())))
    {
        Ref<System::String> tag = (*sources)[0]->get_tag();
        const int32_t layer = (*sources)[0]->get_layer();
        bool sameTag = true;
        bool sameLayer = true;
        for (const Ref<ME::GameObject>& source : *sources)
        {
            if (!Alive(Ref<ME::Object>(source.Get())))
                continue;
            // Tag and layer are judged apart, and missing sources are passed over. Two sources on
            // layer 8 with different tags hand on layer 8, while the output and its child keep the
            // tags they have.
            sameTag = sameTag && System::String::Equals(source->get_tag(), tag);
            sameLayer = sameLayer && source->get_layer() == layer;
        }
        if (sameTag)
        {
            output->set_tag(tag);
            holder->set_tag(tag);
        }
        if (sameLayer)
        {
            output->set_layer(layer);
            holder->set_layer(layer);
        }
    }
    child->set_parent(parent);
    return renderer;
}

} // namespace Kits::MeshCombining
