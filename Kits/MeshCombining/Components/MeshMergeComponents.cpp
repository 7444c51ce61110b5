/*
 * Passes merge calls from a component to the merger that does the work, and decides which objects
 * count as its sources. The base class resolves the sources, names the merger after its object
 * ahead of writes and refreshes, and guards the bounds refits. The two derived classes each create
 * their own kind of merger and hand additions and removals to it. The split one also makes sure
 * that an output object exists before it does so.
 */
#include "Kits/MeshCombining/Components/MeshMergeComponents.h"

#include "Kits/MeshCombining/Components/AtlasBuilderComponent.h"
#include "Kits/MeshCombining/MergeLog.h"
#include "Kits/MeshCombining/MergeUtil.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/Renderer.h"

#include <string>

namespace Kits::MeshCombining
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;

Ref<MergeComponentBase::GameObjectList> MeshMergeComponentBase::GetSourceObjects()
{
    if (useAtlasBuilderSources)
    {
        const Ref<AtlasBuilderComponent> builder = FindAtlasBuilder(Ref<ME::Component>(this));
        if (!ME::IsAlive(Ref<ME::Object>(builder.Get())))
        {
            MergeLog::PlainWarning("The merge component " + MergeUtil::NameOf(Ref<ME::Object>(this)) +
                                   " takes an atlas builder's sources, but none is on its object or its parent");
            // This list is not stored: callers can loop over it, but whatever they add to it is
            // lost.
            return GameObjectList::New();
        }
        return builder->GetSourceObjects();
    }
    // The component's own list is created on first use and kept, so callers may fill it through
    // the returned reference, as the cluster splitter does.
    if (sourceObjects.IsNull())
        sourceObjects = GameObjectList::New();
    return sourceObjects;
}

// Looks on the component's own object, then on its direct parent and no higher, so a builder on a
// grandparent is not found. Returns null when neither holds a live one.
Ref<AtlasBuilderComponent> MeshMergeComponentBase::FindAtlasBuilder(const Ref<ME::Component>& component)
{
    const Ref<ME::GameObject> object = component->get_gameObject();
    Ref<AtlasBuilderComponent> builder = object->GetComponent<AtlasBuilderComponent>();
    if (ME::IsAlive(Ref<ME::Object>(builder.Get())))
        return builder;
    const Ref<ME::Transform> parent = component->get_transform()->get_parent();
    if (!ME::IsAlive(Ref<ME::Object>(parent.Get())))
        return nullptr;
    builder = parent->get_gameObject()->GetComponent<AtlasBuilderComponent>();
    return ME::IsAlive(Ref<ME::Object>(builder.Get())) ? builder : Ref<AtlasBuilderComponent>();
}

// Reads the object's name anew on each call, so a rename reaches the merger at its next write,
// refresh, addition or removal.
void MeshMergeComponentBase::NameMerger()
{
    get_merger()->displayName = System::String::New((get_gameObject()->get_name()->ToUTF8() + kNameSuffix).c_str());
}

void MeshMergeComponentBase::WriteMesh(Ref<SecondaryUvGenerator> generator)
{
    NameMerger();
    get_merger()->WriteMesh(generator);
}

// The flag order differs from that of RefreshObjects: flags six to eight are colors, extraUvs,
// secondaryUvs here and extraUvs, secondaryUvs, colors there. All are bools, so the compiler does
// not catch a swap.
void MeshMergeComponentBase::WriteMesh(bool triangles, bool vertices, bool normals, bool tangents, bool uvs,
                                       bool colors, bool extraUvs, bool secondaryUvs, bool bones,
                                       Ref<SecondaryUvGenerator> generator)
{
    NameMerger();
    get_merger()->WriteMesh(triangles, vertices, normals, tangents, uvs, colors, extraUvs, secondaryUvs, bones,
                            generator);
}

// Only forwards the refresh; writing the mesh is a separate WriteMesh call, as the uv test
// component does after its refreshes.
void MeshMergeComponentBase::RefreshObjects(Ref<GameObjectArray> objects, bool recalculateBounds, bool vertices,
                                            bool normals, bool tangents, bool uvs, bool extraUvs, bool secondaryUvs,
                                            bool colors, bool skinning)
{
    NameMerger();
    get_merger()->RefreshObjects(objects, recalculateBounds, vertices, normals, tangents, uvs, extraUvs, secondaryUvs,
                                 colors, skinning);
}

void MeshMergeComponentBase::RefitSkinnedBounds()
{
    if (CanRefitSkinnedBounds())
        get_merger()->RefitSkinnedBounds();
}

void MeshMergeComponentBase::RefitSkinnedBoundsToBones()
{
    if (CanRefitSkinnedBounds())
        get_merger()->RefitSkinnedBoundsToBones();
}

void MeshMergeComponentBase::RefitSkinnedBoundsToObjects()
{
    if (CanRefitSkinnedBounds())
        get_merger()->RefitSkinnedBoundsToObjects();
}

// Gate for the three refit methods, which do nothing when it returns false. Each failed test logs
// its own warning, and the output object is searched only once it is known to be alive.
bool MeshMergeComponentBase::CanRefitSkinnedBounds()
{
    const Ref<MeshMergerBase> merger = get_merger();
    const std::string name = MergeUtil::NameOf(Ref<ME::Object>(this));
    if (merger->get_outputMode() == MergeOutputMode::MeshOnly)
    {
        MergeLog::PlainWarning("The merge component " + name + " writes a mesh only: there are no bounds to refit");
        return false;
    }
    const Ref<ME::GameObject> output = merger->get_outputObject();
    if (!ME::IsAlive(Ref<ME::Object>(output.Get())))
    {
        MergeLog::PlainWarning("The merge component " + name + " has no output object whose bounds to refit");
        return false;
    }
    // False leaves out inactive children, so a skinned renderer on an inactive object is reported
    // as absent.
    if (!ME::IsAlive(Ref<ME::Object>(output->GetComponentInChildren<ME::SkinnedMeshRenderer>(false).Get())))
    {
        MergeLog::PlainWarning("The output of the merge component " + name + " has no skinned renderer to refit");
        return false;
    }
    return true;
}

// Works on GetSourceObjects, so a component that borrows its sources switches the renderers of the
// builder's objects. Missing objects and those without a live renderer are passed over.
void MeshMergeComponentBase::ShowSourceRenderers(bool show)
{
    const Ref<GameObjectList> sources = GetSourceObjects();
    for (int32_t i = 0; i < sources->Count(); ++i)
    {
        const Ref<ME::GameObject> object = (*sources)[i];
        if (!ME::IsAlive(Ref<ME::Object>(object.Get())))
            continue;
        const Ref<ME::Renderer> renderer = MergeUtil::ResolveRenderer(object);
        if (ME::IsAlive(Ref<ME::Object>(renderer.Get())))
            renderer->set_enabled(show);
    }
}

// Created with the component because the methods below use merger without a null check.
SingleMeshMergeComponent::SingleMeshMergeComponent() { merger = SR::New<SingleMeshMerger>(); }

bool SingleMeshMergeComponent::AddAndRemove(Ref<GameObjectArray> add, Ref<GameObjectArray> remove,
                                            bool hideSourceRenderers)
{
    NameMerger();
    return merger->AddAndRemove(add, remove, hideSourceRenderers);
}

bool SingleMeshMergeComponent::AddAndRemoveByIds(Ref<GameObjectArray> add, Ref<IdArray> removeIds,
                                                 bool hideSourceRenderers)
{
    NameMerger();
    return merger->AddAndRemoveByIds(add, removeIds, hideSourceRenderers);
}

SplitMeshMergeComponent::SplitMeshMergeComponent() { merger = SR::New<SplitMeshMerger>(); }

// Keeps a live output object, and makes a new one named after the component's object when none was
// set or the last one was destroyed.
void SplitMeshMergeComponent::EnsureOutput()
{
    if (ME::IsAlive(Ref<ME::Object>(merger->get_outputObject().Get())))
        return;
    const std::string name = kOutputPrefix + get_gameObject()->get_name()->ToUTF8();
    merger->set_outputObject(SR::New<ME::GameObject>(System::String::New(name.c_str())));
}

bool SplitMeshMergeComponent::AddAndRemove(Ref<GameObjectArray> add, Ref<GameObjectArray> remove,
                                           bool hideSourceRenderers)
{
    // Comes first so that the merger has an output object by the time it adds or removes anything.
    EnsureOutput();
    NameMerger();
    return merger->AddAndRemove(add, remove, hideSourceRenderers);
}

bool SplitMeshMergeComponent::AddAndRemoveByIds(Ref<GameObjectArray> add, Ref<IdArray> removeIds,
                                                bool hideSourceRenderers)
{
    // The removal by ids needs the same order as AddAndRemove: output object, name, then the
    // merger.
    EnsureOutput();
    NameMerger();
    return merger->AddAndRemoveByIds(add, removeIds, hideSourceRenderers);
}

} // namespace Kits::MeshCombining
