/*
 * Caches both parents in static fields and tests them for life at each call, so callers should ask
 * again rather than keep the result.
 */
#include "Game/Replay/Playback/ReplayRoots.h"

#include "Game/Framework/Objects/GameObjectHelpers.h"

namespace Game
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;

Ref<System::String> ReplayRoots::get_RootName()
{
    return Tarnwell::GameObjectHelpers::WithRuntimePrefix(System::String::New(kRootName));
}

Ref<ME::GameObject> ReplayRoots::get_Root()
{
    if (!ME::IsAlive(Ref<ME::Object>(root.Get())))
        root = SR::New<ME::GameObject>(get_RootName());
    return root;
}

Ref<ME::GameObject> ReplayRoots::get_Anchor()
{
    if (!ME::IsAlive(Ref<ME::Object>(anchor.Get())))
    {
        Ref<ReplaySceneAnchor> found = ME::Object::FindObjectOfType<ReplaySceneAnchor>();
        // A failed search leaves the cache null, so the next call searches the scene again.
        anchor = found.IsNull() ? nullptr : found->get_gameObject();
    }
    return anchor;
}
} // namespace Game
