/*
 * Start-up looks up the skinned renderer on the component's own object, checks what the refit
 * needs and keeps the renderer in a field. The per-frame refit tests that field first, so clearing
 * it is how a failed start-up turns the later refits into nothing. The fitting itself is done by
 * static functions of MeshMergerBase, fed with the bones fetched at start-up or with the list of
 * source objects. The behaviour switch stands apart and shares only the liveness test and the log.
 */
#include "Kits/MeshCombining/Components/SkinnedBoundsComponents.h"

#include "Kits/MeshCombining/MergeLog.h"
#include "Kits/MeshCombining/MergeUtil.h"
#include "Kits/MeshCombining/MeshMergerBase.h"
#include "ScriptAPI/Graphics/Renderer.h"

#include <string>

namespace Kits::MeshCombining
{
namespace ME = MirelEngine;

namespace
{
// The cast only serves to build the reference that the engine's test takes; nothing is changed
// through it.
bool Alive(const ME::Object* object) { return ME::IsAlive(Ref<ME::Object>(const_cast<ME::Object*>(object))); }

// Switching the flag on and off again makes the renderer take the bounds it is given.
void ResetOffscreenUpdates(const Ref<ME::SkinnedMeshRenderer>& renderer)
{
    renderer->set_updateWhenOffscreen(true);
    // The last value set is false, so the flag ends up off whatever it was before.
    renderer->set_updateWhenOffscreen(false);
}
} // namespace

void SkinnedBoundsFromBonesComponent::StartUp()
{
    skinnedRenderer = get_gameObject()->GetComponent<ME::SkinnedMeshRenderer>();
    if (!Alive(skinnedRenderer.Get()))
    {
        skinnedRenderer = nullptr;
        MergeLog::PlainError("The object " + get_gameObject()->get_name()->ToUTF8() +
                             " has no skinned renderer to fit to its bones");
        return;
    }
    // The bone array is fetched once and reused by each refit; bones assigned to the renderer
    // later are not fetched again until StartUp runs again.
    boneTransforms = skinnedRenderer->get_bones();
    ResetOffscreenUpdates(skinnedRenderer);
}

void SkinnedBoundsFromBonesComponent::RefitBounds()
{
    if (Alive(skinnedRenderer.Get()))
        MeshMergerBase::FitSkinnedBoundsToBones(boneTransforms, skinnedRenderer);
}

void SkinnedBoundsFromObjectsComponent::StartUp()
{
    skinnedRenderer = get_gameObject()->GetComponent<ME::SkinnedMeshRenderer>();
    const std::string name = get_gameObject()->get_name()->ToUTF8();
    if (!Alive(skinnedRenderer.Get()))
    {
        skinnedRenderer = nullptr;
        MergeLog::PlainError("The object " + name + " has no skinned renderer to fit to objects");
        return;
    }
    // Null is tested before the count is read. Having nothing to fit to is a warning, not an
    // error, but it stops the refits all the same.
    if (boundsSources.IsNull() || boundsSources->Count() == 0)
    {
        MergeLog::PlainWarning("The object " + name + " has no objects to fit its skinned renderer's bounds to");
        skinnedRenderer = nullptr;
        return;
    }
    // One bad entry rejects the whole list: with three sources and the second one destroyed, the
    // error names position 1 and the third is not looked at.
    for (int32_t i = 0; i < boundsSources->Count(); ++i)
    {
        const Ref<ME::GameObject> source = (*boundsSources)[i];
        if (!Alive(source.Get()) || !Alive(source->GetComponent<ME::Renderer>().Get()))
        {
            MergeLog::PlainError("The bounds source at position " + std::to_string(i) + " of " + name +
                                 " is missing or has no renderer");
            skinnedRenderer = nullptr;
            return;
        }
    }
    ResetOffscreenUpdates(skinnedRenderer);
}

void SkinnedBoundsFromObjectsComponent::RefitBounds()
{
    // The list is a field that can be replaced after start-up, so it is tested again here; its
    // entries are not.
    if (Alive(skinnedRenderer.Get()) && !boundsSources.IsNull())
        MeshMergerBase::FitSkinnedBoundsToObjects(boundsSources, skinnedRenderer);
}

void BehaviourListSwitchComponent::CheckSkinnedRenderer()
{
    // This only reports; the switching below does not depend on the outcome.
    if (!Alive(get_gameObject()->GetComponent<ME::SkinnedMeshRenderer>().Get()))
        MergeLog::PlainError("The object " + get_gameObject()->get_name()->ToUTF8() +
                             " switches behaviours of a skinned mesh but has no skinned renderer");
}

void BehaviourListSwitchComponent::SwitchAll(bool enabled)
{
    for (int32_t i = 0; i < behaviours->Count(); ++i)
    {
        const Ref<ME::Behaviour> behaviour = (*behaviours)[i];
        if (Alive(behaviour.Get()))
            behaviour->set_enabled(enabled);
    }
}

} // namespace Kits::MeshCombining
