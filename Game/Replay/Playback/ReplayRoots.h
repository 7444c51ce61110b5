#pragma once

#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/GameObject.h"

// Game.ReplayRoots: the two parents of a replay's copies: the replay root object, made on first
// use, and the scene anchor, the object of the scene's ReplaySceneAnchor, found on first use. A
// cached object that has been destroyed is made or found again. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

// Marks the scene object under which copies of parent kind 1 are made.
class ReplaySceneAnchor : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(ReplaySceneAnchor, MirelEngine::MonoBehaviour, "Game", "ReplaySceneAnchor")
};

class ReplayRoots final : public System::Object
{
    MIREL_CLASS(ReplayRoots, System::Object, "Game", "ReplayRoots")

    // Before the framework's run-time prefix.
    static constexpr const char* kRootName = "ReplayRoot";

    MIREL_STATIC_FIELD_F(Ref<MirelEngine::GameObject>, root, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<MirelEngine::GameObject>, anchor, Mirel::ScriptRuntime::kFieldPrivate);

    static Ref<System::String> get_RootName();
    static Ref<MirelEngine::GameObject> get_Root();
    // None when the scene has no anchor.
    static Ref<MirelEngine::GameObject> get_Anchor();
    MIREL_METHOD(get_RootName)
    MIREL_METHOD(get_Root)
    MIREL_METHOD(get_Anchor)
};

} // namespace Game
