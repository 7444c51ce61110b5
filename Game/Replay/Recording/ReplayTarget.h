#pragma once

#include "ScriptAPI/Core/GameObject.h"

// What the game's components implement to take part in replays: the object a registered target
// stands for, and how a recorded root object is recreated on playback. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

// Where playback recreates a recorded root object.
enum class ReplayParentKind : int32_t
{
    ReplayRoot = 0,
    SceneAnchor = 1,
};
MIREL_ENUM(ReplayParentKind, "Game", "ReplayParentKind")
MIREL_ENUM_VALUES(ReplayParentKind, {"ReplayRoot", ReplayParentKind::ReplayRoot},
                  {"SceneAnchor", ReplayParentKind::SceneAnchor})

// A registered target of the replay recorder.
class IReplayTarget
{
    MIREL_INTERFACE(IReplayTarget, "Game", "IReplayTarget")
    // The game object to record, with everything below it.
    virtual Ref<MirelEngine::GameObject> get_TargetGameObject() = 0;
    MIREL_METHOD(get_TargetGameObject)

protected:
    ~IReplayTarget() = default;
};

// A target that playback can recreate; the recorder refuses targets without it.
class IReplayable
{
    MIREL_INTERFACE(IReplayable, "Game", "IReplayable")
    // The entry of the player's prefab library that recreates the object.
    virtual Ref<System::String> get_PrefabKey() = 0;
    virtual ReplayParentKind get_ParentKind() = 0;
    // Positions and rotations are recorded and applied in world space instead of local space.
    virtual bool get_UsesWorldSpace() = 0;
    MIREL_METHOD(get_PrefabKey)
    MIREL_METHOD(get_ParentKind)
    MIREL_METHOD(get_UsesWorldSpace)

protected:
    ~IReplayable() = default;
};
} // namespace Game
