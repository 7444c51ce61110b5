#pragma once

#include "Game/Persistence/SaveModel.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"

// Game.IReplayable: what a component that takes part in replays tells the replay about its object:
// the prefab library entry that recreates it, where the copy is made (0 under the replay root
// object, 1 under the scene anchor) and whether its pose is kept in world space. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class IReplayable
{
    MIREL_INTERFACE(IReplayable, "Game", "IReplayable")
    virtual Ref<System::String> get_PrefabKey() = 0;
    virtual Persistence::RecordedObjectKind get_ParentKind() = 0;
    virtual bool get_UsesWorldSpace() = 0;
    MIREL_METHOD(get_PrefabKey)
    MIREL_METHOD(get_ParentKind)
    MIREL_METHOD(get_UsesWorldSpace)

protected:
    ~IReplayable() = default;
};

} // namespace Game
